// The interface's entry: asks the core what to show, sets the text direction and
// language before anything is drawn, then builds the providers and the shell.
import { render } from 'preact';
import { call } from './api';
import { onCoreEvent } from './events';
import { setDesktop } from './host';
import { AppProvider, type Boot, type SettingsView } from './app/context';
import { setCatalog, type Catalog } from './app/i18n';
import { Shell } from '../../core/shell/web/Shell';
import { installErrorCapture } from '../../core/shell/web/errorCapture';
import '../../core/undo/web/undo';
import './styles.css';

async function loadBoot(): Promise<Boot | string> {
  const [boot, texts, settings, host] = await Promise.all([
    call<Omit<Boot, 'catalog' | 'currency' | 'settings' | 'desktop'>>('app.boot'),
    call<{ catalog: Catalog; currency: string }>('i18n.catalog'),
    call<{ view: SettingsView }>('settings.get'),
    call<{ desktop: boolean }>('desktop.info'),
  ]);
  if (!boot.ok) return boot.error;
  if (!texts.ok) return texts.error;
  if (!settings.ok) return settings.error;
  const desktop = host.ok && host.desktop === true;
  return { ...boot, desktop, catalog: texts.catalog, currency: texts.currency, settings: settings.view };
}

async function start() {
  installErrorCapture();
  const root = document.getElementById('app')!;
  const boot = await loadBoot();
  if (typeof boot === 'string') {
    root.textContent = boot;
    return;
  }
  setDesktop(boot.desktop);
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
