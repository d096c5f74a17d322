// The interface's entry: asks the core what to show, sets the text direction and
// language before anything is drawn, then builds the providers and the shell.
import { render } from 'preact';
import { call } from './api';
import { onCoreEvent } from './events';
import { AppProvider, type Boot, type SettingsView } from './app/context';
import { setCatalog, type Catalog } from './app/i18n';
import { Shell } from '../../core/shell/web/Shell';
import './styles.css';

async function loadBoot(): Promise<Boot | string> {
  const [boot, texts, settings] = await Promise.all([
    call<Omit<Boot, 'catalog' | 'currency' | 'settings'>>('app.boot'),
    call<{ catalog: Catalog; currency: string }>('i18n.catalog'),
    call<{ view: SettingsView }>('settings.get'),
  ]);
  if (!boot.ok) return boot.error;
  if (!texts.ok) return texts.error;
  if (!settings.ok) return settings.error;
  return { ...boot, catalog: texts.catalog, currency: texts.currency, settings: settings.view };
}

async function start() {
  const root = document.getElementById('app')!;
  const boot = await loadBoot();
  if (typeof boot === 'string') {
    root.textContent = boot;
    return;
  }
  document.documentElement.dir = boot.dir;
  document.documentElement.lang = boot.lang;
  document.title = boot.name;
  setCatalog(boot.catalog);
  // The core asks every open page to reload after a language or warehouse switch, at once
  // or after the delay it gives (a warehouse switch lets its notice be read first).
  onCoreEvent('reload', (data) => {
    const delay = (data as { delayMs?: unknown } | null)?.delayMs;
    if (typeof delay === 'number' && delay > 0) setTimeout(() => location.reload(), delay);
    else location.reload();
  });
  render(
    <AppProvider boot={boot}>
      <Shell />
    </AppProvider>,
    root,
  );
}

void start();
