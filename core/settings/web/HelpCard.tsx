// Help: replay the guided tour, the numbered paragraphs of the help text and the
// keyboard shortcuts.
import { useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { list, lookup } from '../../../web/src/app/i18n';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';

// The order of the shortcut table; lines the catalog adds later follow at the end.
const KEY_ORDER = ['f1', 'f2', 'f3', 'p', 's', 'd', 'h', 'slash', 'alt', 'ctrlk', 'ctrlz', 'esc'];

// Every line of the keyboard help group except its title.
function shortcutLines(): string[] {
  const group = lookup('keysHelp');
  if (group === null || typeof group !== 'object') return [];
  const rank = (k: string) => (KEY_ORDER.includes(k) ? KEY_ORDER.indexOf(k) : KEY_ORDER.length);
  return Object.entries(group as Record<string, unknown>)
    .filter(([key, v]) => key !== 'title' && typeof v === 'string')
    .sort(([a], [b]) => rank(a) - rank(b))
    .map(([, v]) => v as string);
}

export function HelpCard() {
  const { msg } = useApp();
  const [busy, setBusy] = useState(false);

  const replayTour = async () => {
    if (busy) return;
    setBusy(true);
    const r = await call('tour.restart');
    if (r.ok) location.reload();
    else {
      setBusy(false);
      toast(r.error, 'error');
    }
  };

  return (
    <section class="card settings-card">
      <div class="settings-actions settings-actions-top">
        <button type="button" class="btn btn-primary" disabled={busy} onClick={() => void replayTour()}>
          <Icon name="help" size={16} />
          {msg('tour.restart')}
        </button>
      </div>
      <h2 class="settings-card-title">{msg('settings.helpTitle')}</h2>
      <ol class="settings-help">
        {list('settings.help').map((p, i) => (
          <li key={i}>{p}</li>
        ))}
      </ol>
      <h3 class="settings-subtitle">
        <Icon name="keyboard" size={18} />
        {msg('keysHelp.title')}
      </h3>
      <ul class="settings-keys">
        {shortcutLines().map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
    </section>
  );
}
