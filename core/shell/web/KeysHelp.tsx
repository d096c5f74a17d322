// The keyboard help window (F1). Lines of shortcuts whose page or module is not built
// yet are left out.
import { useApp } from '../../../web/src/app/context';
import type { PageInfo, PageKey } from '../../../web/src/app/pages';
import { Icon } from '../../../web/src/ui/icons';
import { moduleAction, type ModuleAction } from './shortcuts';

interface Line {
  key: string;
  page?: PageKey;
  module?: ModuleAction;
}

const LINES: Line[] = [
  { key: 'keysHelp.f2', page: 'inventory' },
  { key: 'keysHelp.f3', page: 'inventory' },
  { key: 'keysHelp.p' },
  { key: 'keysHelp.s', page: 'accounting' },
  { key: 'keysHelp.d', page: 'accounting' },
  { key: 'keysHelp.h', module: 'sync' },
  { key: 'keysHelp.slash' },
  { key: 'keysHelp.ctrlk' },
  { key: 'keysHelp.ctrlz', module: 'undo' },
  { key: 'keysHelp.alt' },
  { key: 'keysHelp.esc' },
];

export function KeysHelp({ open, onClose, pages }: { open: boolean; onClose: () => void; pages: PageInfo[] }) {
  const app = useApp();
  if (!open) return null;
  const lines = LINES.filter(
    (l) => (!l.page || pages.some((p) => p.key === l.page)) && (!l.module || moduleAction(l.module)),
  );
  return (
    <div class="keys-layer" onClick={onClose}>
      <div
        class="keys-window card"
        role="dialog"
        aria-modal="true"
        aria-labelledby="keys-help-title"
        onClick={(e) => e.stopPropagation()}
      >
        <div class="keys-head">
          <Icon name="keyboard" size={20} />
          <h2 id="keys-help-title">{app.msg('keysHelp.title')}</h2>
          <button type="button" class="header-icon-btn" aria-label={app.msg('common.close')} onClick={onClose}>
            <Icon name="close" size={18} />
          </button>
        </div>
        <ul class="keys-lines">
          {lines.map((l) => (
            <li key={l.key}>{app.msg(l.key)}</li>
          ))}
        </ul>
      </div>
    </div>
  );
}
