import { render } from 'preact';

function App() {
  return <h1>Veldo</h1>;
}

render(<App />, document.getElementById('app')!);
