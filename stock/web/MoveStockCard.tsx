// Moving stock between warehouses, on the warehouses card: source (the current one by
// default), target, a stocked product of the source, a whole quantity and a date. The
// move cannot be undone, so it is confirmed first; afterwards the interface reloads.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { debounceGuard } from '../../web/src/ui/debounce';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { loadToday } from '../../web/src/ui/today';
import { toast } from '../../web/src/ui/toast';

export interface MoveWarehouse {
  id: string;
  name: string;
  current: boolean;
}

interface Choice {
  id: string;
  label: string;
}

export function MoveStockCard({ warehouses }: { warehouses: MoveWarehouse[] }) {
  const { msg } = useApp();
  const current = warehouses.find((w) => w.current)?.id ?? '';
  const [source, setSource] = useState(current);
  const [target, setTarget] = useState('');
  const [products, setProducts] = useState<Choice[]>([]);
  const [productId, setProductId] = useState('');
  const [qty, setQty] = useState('');
  const [date, setDate] = useState('');
  const [busy, setBusy] = useState(false);
  const guard = useMemo(() => debounceGuard(2000), []);

  useEffect(() => {
    void loadToday().then((t) => t && setDate((d) => d || t.text));
  }, []);
  useEffect(() => {
    if (!source) return;
    let live = true;
    setProductId('');
    void call<{ products: Choice[] }>('stock.moveForm', { sourceId: source }).then((r) => {
      if (live && r.ok) setProducts(r.products);
    });
    return () => {
      live = false;
    };
  }, [source]);

  const submit = (e: Event) => {
    e.preventDefault();
    if (busy || !guard()) return;
    if (!source || !target || source === target) {
      toast(msg('settings.whMoveTitle'), 'error');
      return;
    }
    confirmDialog(`${msg('settings.whMoveTitle')} — ${msg('settings.whMoveNoUndo')}`, async () => {
      setBusy(true);
      const r = await call('stock.move', { sourceId: source, targetId: target, productId, qty, jalaliDate: date });
      if (!r.ok) {
        setBusy(false);
        toast(r.error, 'error');
        return;
      }
      toast(msg('settings.whMoveOk'), 'success');
      setTimeout(() => window.location.reload(), 800);
    });
  };

  return (
    <form class="wh-move" onSubmit={submit}>
      <h3 class="settings-card-title">{msg('settings.whMoveTitle')}</h3>
      <select class="field" value={source} aria-label={msg('settings.whMoveFrom')} onChange={(e) => setSource(e.currentTarget.value)}>
        <option value="">{msg('settings.whMoveFrom')}</option>
        {warehouses.map((w) => (
          <option key={w.id} value={w.id}>
            {w.name}
          </option>
        ))}
      </select>
      <select class="field" value={target} aria-label={msg('settings.whMoveTo')} onChange={(e) => setTarget(e.currentTarget.value)}>
        <option value="">{msg('settings.whMoveTo')}</option>
        {warehouses
          .filter((w) => w.id !== source)
          .map((w) => (
            <option key={w.id} value={w.id}>
              {w.name}
            </option>
          ))}
      </select>
      {products.length === 0 ? (
        <p class="muted">{msg('settings.whMoveNoProduct')}</p>
      ) : (
        <select class="field" value={productId} aria-label={msg('settings.whMoveProduct')} onChange={(e) => setProductId(e.currentTarget.value)}>
          <option value="">{msg('settings.whMoveProduct')}</option>
          {products.map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
            </option>
          ))}
        </select>
      )}
      <NumberInput value={qty} onChange={setQty} placeholder={msg('settings.whMoveQty')} aria-label={msg('settings.whMoveQty')} />
      <DatePicker value={date} onChange={setDate} placeholder={msg('settings.whMoveDate')} aria-label={msg('settings.whMoveDate')} />
      <button type="submit" class="btn btn-primary" disabled={busy}>
        {msg('settings.whMoveSubmit')}
      </button>
    </form>
  );
}
