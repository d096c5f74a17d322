// The warehouses: one row per workspace with its product count and stock (figures and
// texts from the core), switching, deleting and adding.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { confirmDialog } from '../../../web/src/ui/confirm';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import { warehouseTools } from '../../../web/src/app/slots';

interface Row {
  id: string;
  name: string;
  current: boolean;
  productsText: string;
  stockText: string;
}

interface Overview {
  rows: Row[];
  totalText: string;
  readOnly: boolean; // a team viewer: nothing to add, switch, delete or move
}

export function WarehousesCard() {
  const { msg } = useApp();
  const [overview, setOverview] = useState<Overview | null>(null);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);

  const load = async () => {
    const r = await call<Overview>('workspaces.overview');
    if (r.ok) setOverview({ rows: r.rows, totalText: r.totalText, readOnly: r.readOnly === true });
    else toast(r.error, 'error');
  };
  useEffect(() => {
    void load();
  }, []);

  const switchTo = async (row: Row) => {
    if (busy) return;
    setBusy(true);
    const r = await call('workspaces.switch', { id: row.id });
    if (r.ok) toast(msg('settings.whSwitched'), 'success');
    else {
      setBusy(false);
      toast(r.error, 'error');
    }
  };

  const remove = (row: Row) => {
    if ((overview?.rows.length ?? 0) <= 1) {
      toast(msg('settings.whLastOne'), 'error');
      return;
    }
    confirmDialog(
      msg('settings.whDeleteConfirm', { n: row.name }),
      async () => {
        const r = await call('workspaces.delete', { id: row.id });
        if (r.ok) toast(msg('settings.whDeleted'), 'success');
        else toast(r.error, 'error');
        await load();
      },
      msg('settings.whDeleteYes'),
    );
  };

  const add = async (e: Event) => {
    e.preventDefault();
    if (busy) return;
    // The core trims the name and refuses an empty one (settings.whNeedName).
    setBusy(true);
    const r = await call<{ workspace: { name: string } }>('workspaces.create', { name });
    setBusy(false);
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    toast(`${msg('settings.whCreated')}: ${r.workspace.name}`, 'success');
    setName('');
    await load();
  };

  return (
    <section class="card settings-card settings-wide">
      <h2 class="settings-card-title">{msg('settings.whTitle')}</h2>
      <p class="muted settings-note">{msg('settings.whDesc')}</p>
      <ul class="wh-list">
        {overview?.rows.map((row) => (
          <li key={row.id} class={`wh-row${row.current ? ' is-current' : ''}`}>
            <div class="wh-main">
              <span class="wh-name">
                <Icon name="warehouse" size={18} />
                {row.name}
              </span>
              {row.current && <span class="badge badge-success">{msg('settings.whCurrent')}</span>}
            </div>
            <div class="wh-figures">
              <span>
                <span class="muted">{msg('inventory.statsProducts')}</span> <b>{row.productsText}</b>
              </span>
              <span>
                <span class="muted">{msg('inventory.statsTotal')}</span> <b>{row.stockText}</b>
              </span>
            </div>
            {!overview?.readOnly && (
              <div class="wh-actions">
                {!row.current && (
                  <button type="button" class="btn" disabled={busy} onClick={() => void switchTo(row)}>
                    {msg('settings.whSwitch')}
                  </button>
                )}
                <button
                  type="button"
                  class="btn btn-danger wh-delete"
                  aria-label={`${msg('settings.whDelete')}: ${row.name}`}
                  title={msg('settings.whDelete')}
                  onClick={() => remove(row)}
                >
                  <Icon name="trash" size={16} />
                </button>
              </div>
            )}
          </li>
        ))}
      </ul>
      {overview && (
        <div class="wh-total">
          <span>{msg('settings.whTotal')}</span>
          <b>{overview.totalText}</b>
        </div>
      )}
      {overview &&
        !overview.readOnly &&
        overview.rows.length > 1 &&
        warehouseTools.map((Tool, i) => <Tool key={i} warehouses={overview.rows} />)}
      {overview && !overview.readOnly && (
        <form class="wh-add" onSubmit={add}>
          <input
            class="field"
            value={name}
            placeholder={msg('settings.whNamePh')}
            aria-label={msg('settings.whNamePh')}
            onInput={(e) => setName(e.currentTarget.value)}
          />
          <button type="submit" class="btn btn-primary" disabled={busy}>
            <Icon name="plus" size={16} />
            {msg('settings.whAdd')}
          </button>
        </form>
      )}
    </section>
  );
}
