// The interface's entry: asks the core what to show, sets the text direction and
// language before anything is drawn, then draws.
import { render } from 'preact';
import { call } from './api';
import { onCoreEvent } from './events';
import './styles.css';

interface Boot {
  name: string;
  version: string;
  lang: string;
  dir: 'rtl' | 'ltr';
  languageChosen: boolean;
}

function App({ boot }: { boot: Boot }) {
  return (
    <main class="splash">
      <h1>{boot.name}</h1>
    </main>
  );
}

async function start() {
  const reply = await call<Boot>('app.boot');
  const root = document.getElementById('app')!;
  if (!reply.ok) {
    root.textContent = reply.error;
    return;
  }
  document.documentElement.dir = reply.dir;
  document.documentElement.lang = reply.lang;
  document.title = reply.name;
  onCoreEvent('reload', () => location.reload());
  render(<App boot={reply} />, root);
}

void start();
