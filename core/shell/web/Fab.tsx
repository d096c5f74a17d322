// The floating button of narrow screens. Each entry appears once its module is built;
// with a single entry the button runs it directly, otherwise it opens a small menu.
import { useState } from 'preact/hooks';
import { useApp } from '../../../web/src/app/context';
import { openPalette } from '../../../web/src/app/palette';
import { isBuilt } from '../../../web/src/app/screens';
import { Icon } from '../../../web/src/ui/icons';

interface FabEntry {
  labelKey: string;
  icon: string;
  run: () => void;
}

export function Fab() {
  const app = useApp();
  const [open, setOpen] = useState(false);
  const entries: FabEntry[] = [];
  // The Inventory entry form, with the focus on the entry's product.
  if (isBuilt('inventory') && !app.isHidden('inventory'))
    entries.push({ labelKey: 'mob.fabTxn', icon: 'warehouse', run: () => app.navigate('inventory', { tab: 'entry', focus: 'in' }) });
  entries.push({ labelKey: 'mob.fabSearch', icon: 'search', run: () => openPalette() });

  if (entries.length === 1) {
    const only = entries[0];
    return (
      <button type="button" class="fab" aria-label={app.msg(only.labelKey)} title={app.msg(only.labelKey)} onClick={only.run}>
        <Icon name={only.icon} size={22} />
      </button>
    );
  }
  return (
    <div class="fab-wrap">
      {open && (
        <div class="fab-menu">
          {entries.map((e) => (
            <button
              key={e.labelKey}
              type="button"
              class="fab-entry"
              onClick={() => {
                setOpen(false);
                e.run();
              }}
            >
              <Icon name={e.icon} size={18} />
              <span>{app.msg(e.labelKey)}</span>
            </button>
          ))}
        </div>
      )}
      <button type="button" class="fab" aria-expanded={open} aria-label={app.msg(open ? 'common.close' : 'mob.fabMenu')} onClick={() => setOpen(!open)}>
        <Icon name={open ? 'close' : 'plus'} size={22} />
      </button>
    </div>
  );
}
