// Catches a failure while drawing a page: records it in the core's error log and shows
// a notice with a reload button in its place; the menu around it keeps working.
import { Component, type ComponentChildren } from 'preact';
import { call } from '../../../web/src/api';
import { msg } from '../../../web/src/app/i18n';

interface State {
  failed: boolean;
}

export class ErrorBoundary extends Component<{ children: ComponentChildren }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    const e = error instanceof Error ? error : new Error(String(error));
    void call('errors.log', { source: 'render', message: `${e.name}: ${e.message}`, stack: e.stack ?? '' });
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div class="page-failure card" role="alert">
        <h2>{msg('errBoundary.title')}</h2>
        <p class="muted">{msg('errBoundary.desc')}</p>
        <button type="button" class="btn btn-primary" onClick={() => location.reload()}>
          {msg('errBoundary.reload')}
        </button>
      </div>
    );
  }
}
