// The Transactions tab: the filter card, the list header with its outputs (undo, Excel,
// PDF, print), one window of rows with their actions (select, invoice, edit inline,
// delete) and the selection bar. The core filters, sorts and words the rows; the tab
// draws them and asks again when a filter, the window or the data it reads changes.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { displayNumber } from '../../web/src/format/numberInput';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { debounceGuard } from '../../web/src/ui/debounce';
import { Icon } from '../../web/src/ui/icons';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { Pager } from '../../web/src/ui/Pager';
import { toast } from '../../web/src/ui/toast';
import { useOpView } from '../../web/src/useOpView';
import { runUndo } from '../../core/undo/web/undo';
import { openInvoice } from '../../sales/web/InvoiceView';
import { EMPTY_FILTER, filtersChanged, toggled, type HistoryFilter, type Kind, type Order } from './historyLogic';
import { TypeTag } from './TypeTag';
import { useListOutputs } from './useListOutputs';
import type { HistoryRow, HistoryView } from './types';

// Rows per window of the list.
const LIMIT = 50;

// What the list shows: the transactions and products behind its rows, and the service
// sales listed with them.
const HISTORY_READS = { stores: ['transactions', 'products', 'service_sales'] };

const KINDS: { key: Kind; labelKey: string }[] = [
  { key: 'all', labelKey: 'history.kindAll' },
  { key: 'in', labelKey: 'history.kindIn' },
  { key: 'out', labelKey: 'history.kindOut' },
  { key: 'credit', labelKey: 'history.kindCredit' },
];

function FilterCard({
  view,
  filter,
  setFilter,
  order,
  setOrder,
  onClear,
}: {
  view: HistoryView | null;
  filter: HistoryFilter;
  setFilter: (change: Partial<HistoryFilter>) => void;
  order: Order;
  setOrder: (o: Order) => void;
  onClear: () => void;
}) {
  const { msg } = useApp();
  const quick = view?.quick;
  return (
    <section class="card hist-card hist-filters no-print" data-view="filters">
      <h3 class="hist-title">{msg('history.filtersTitle')}</h3>
      <div class="hist-filter-grid">
        <div class="products-search hist-search">
          <Icon name="search" size={16} />
          <input
            class="field"
            type="search"
            value={filter.text}
            placeholder={msg('history.searchPh')}
            aria-label={msg('history.searchPh')}
            onInput={(e) => setFilter({ text: e.currentTarget.value })}
          />
        </div>
        <select class="field" data-filter="kind" aria-label={msg('history.kindAll')} value={filter.kind} onChange={(e) => setFilter({ kind: e.currentTarget.value as Kind })}>
          {KINDS.map((k) => (
            <option key={k.key} value={k.key}>
              {msg(k.labelKey)}
            </option>
          ))}
        </select>
        <select class="field" data-filter="seller" aria-label={msg('history.allSellers')} value={filter.seller} onChange={(e) => setFilter({ seller: e.currentTarget.value })}>
          <option value="">{msg('history.allSellers')}</option>
          {view?.sellers.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
        <select class="field" data-filter="type" aria-label={msg('history.allTypes')} value={filter.type} onChange={(e) => setFilter({ type: e.currentTarget.value })}>
          <option value="">{msg('history.allTypes')}</option>
          {view?.types.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
        <DatePicker
          data-filter="dateFrom"
          class={view?.badDates?.from ? 'is-bad' : undefined}
          aria-label={msg('history.dateFromPh')}
          value={filter.dateFrom}
          placeholder={msg('history.dateFromPh')}
          onChange={(v) => setFilter({ dateFrom: v })}
        />
        <DatePicker
          data-filter="dateTo"
          class={view?.badDates?.to ? 'is-bad' : undefined}
          aria-label={msg('history.dateToPh')}
          value={filter.dateTo}
          placeholder={msg('history.dateToPh')}
          onChange={(v) => setFilter({ dateTo: v })}
        />
        <select class="field" data-filter="order" aria-label={msg('history.orderNew')} value={order} onChange={(e) => setOrder(e.currentTarget.value as Order)}>
          <option value="new">{msg('history.orderNew')}</option>
          <option value="old">{msg('history.orderOld')}</option>
        </select>
      </div>
      <div class="hist-quick">
        {quick &&
          (
            [
              ['today', 'history.quickToday'],
              ['week', 'history.quickWeek'],
              ['month', 'history.quickMonth'],
            ] as const
          ).map(([key, label]) => (
            <button key={key} type="button" class="btn small-btn" data-quick={key} onClick={() => setFilter({ dateFrom: quick[key].from, dateTo: quick[key].to })}>
              {msg(label)}
            </button>
          ))}
        {filtersChanged(filter, order) && (
          <button type="button" class="btn small-btn btn-danger" data-action="clear-filters" onClick={onClear}>
            {msg('history.clearFilters')}
          </button>
        )}
      </div>
    </section>
  );
}

function EditForm({ row, onDone }: { row: HistoryRow; onDone: () => void }) {
  const { msg } = useApp();
  const [qty, setQty] = useState(String(row.edit.qty ?? ''));
  const [date, setDate] = useState(row.edit.date ?? '');
  const [note, setNote] = useState(row.edit.note ?? '');
  const guard = useRef(debounceGuard());
  const save = async (e: Event) => {
    e.preventDefault();
    if (!guard.current()) return;
    const r = await call<{ message: string }>('history.edit', { id: row.id, qty: qty === '' ? '' : Number(qty), jalaliDate: date, description: note });
    if (!r.ok) return toast(r.error, 'error');
    toast(r.message);
    onDone();
  };
  return (
    <form class="hist-edit" data-form="edit" onSubmit={(e) => void save(e)}>
      <label class="hist-edit-field">
        <span class="muted">{msg('invoice.qty')}</span>
        <NumberInput data-field="qty" value={qty} onChange={setQty} aria-label={msg('invoice.qty')} />
      </label>
      <label class="hist-edit-field">
        <span class="muted">{msg('invoice.date')}</span>
        <DatePicker data-field="date" value={date} onChange={setDate} aria-label={msg('invoice.date')} />
      </label>
      <label class="hist-edit-field hist-edit-note">
        <span class="muted">{msg('inventory.desc')}</span>
        <input class="field" data-field="note" value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      <div class="hist-edit-actions">
        <button type="submit" class="btn btn-primary">
          {msg('common.save')}
        </button>
        <button type="button" class="btn" onClick={onDone}>
          {msg('common.cancel')}
        </button>
      </div>
    </form>
  );
}

function Row({
  row,
  selected,
  onSelect,
  editing,
  onEdit,
  onEditDone,
}: {
  row: HistoryRow;
  selected: boolean;
  onSelect: (on: boolean) => void;
  editing: boolean;
  onEdit: () => void;
  onEditDone: () => void;
}) {
  const { msg } = useApp();
  const remove = () =>
    confirmDialog(
      msg('history.deleteConfirm'),
      () =>
        void call<{ message: string }>('history.delete', { id: row.id, from: 'list' }).then((r) => {
          if (r.ok) toast(r.message);
          else toast(r.error, 'error');
        }),
      msg('history.deleteYes'),
    );
  return (
    <li class={`hist-row${row.refunded ? ' is-refunded' : ''}${selected ? ' is-selected' : ''}`} data-id={row.id} data-kind={row.kind}>
      <div class="hist-row-main">
        <input type="checkbox" class="hist-check no-print" checked={selected} aria-label={msg('common.select')} title={msg('common.select')} onChange={(e) => onSelect(e.currentTarget.checked)} />
        <div class="hist-row-text">
          <span class={`badge ${row.service ? '' : row.kind === 'in' ? 'badge-success' : 'badge-warning'}`}>{row.badge}</span>{' '}
          <span class="hist-row-title">{row.title}</span>
          <span class="hist-sep"> — </span>
          <span>{row.supplier}</span> <TypeTag badge={row.typeBadge} />
          <span class="hist-sep"> — </span>
          <span class="muted">{row.dateText}</span>
          {row.amountText && (
            <>
              <span class="hist-sep"> — </span>
              <span class="hist-amount">{row.amountText}</span>
            </>
          )}
          {row.discountText && <span class="muted"> ({msg('invoice.discount')} {row.discountText})</span>}
          {row.taxText && <span class="muted"> ({msg('invoice.tax')} {row.taxText})</span>}
          {row.profitText && (
            <>
              <span class="hist-sep"> — </span>
              <span class={row.profitNegative ? 'hist-loss' : 'hist-profit'} data-field="profit">
                {msg('turnover.profit')}: {row.profitText}
              </span>
            </>
          )}
          {row.note && (
            <>
              <span class="hist-sep"> — </span>
              <span class="hist-note">{row.note}</span>
            </>
          )}
          <span class="hist-badges">
            {row.edited && <span class="badge">{msg('history.editedBadge')}</span>}
            {row.invoiceNo && (
              <span class="badge">
                {msg('invoice.invoiceNo')}: {row.invoiceNo}
              </span>
            )}
            {row.refunded && <span class="badge badge-danger">{msg('archive.refunded')}</span>}
            {row.actor && (
              <span class="badge hist-actor" title={msg('history.actor')}>
                {row.actor}
              </span>
            )}
          </span>
        </div>
      </div>
      <div class="hist-row-actions no-print">
        {row.canInvoice && (
          <button type="button" class="btn small-btn" data-action="invoice" title={row.invoiceTitle} onClick={() => openInvoice(row.id)}>
            {row.invoiceTitle}
          </button>
        )}
        {row.canEdit && (
          <button
            type="button"
            class="btn small-btn"
            data-action="edit"
            onClick={() => (row.refunded ? toast(msg('errors.refundAlready'), 'error') : onEdit())}
          >
            {msg('history.editTitle')}
          </button>
        )}
        {row.canDelete && (
          <button type="button" class="btn small-btn btn-danger" data-action="delete" onClick={remove}>
            <Icon name="trash" size={14} />
            {msg('history.deleteTitle')}
          </button>
        )}
      </div>
      {editing && <EditForm row={row} onDone={onEditDone} />}
    </li>
  );
}

export function HistoryListTab({ seed }: { seed: { text: string; n: number } | null }) {
  const { msg, lang } = useApp();
  const [filter, setFilterState] = useState<HistoryFilter>(() => (seed ? { ...EMPTY_FILTER, text: seed.text } : EMPTY_FILTER));
  // The order the user picked here; until then the stored preference decides in the core.
  const [orderPick, setOrderPick] = useState<Order | null>(null);
  const [offset, setOffset] = useState(0);
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [editing, setEditing] = useState<string | null>(null);
  const outputs = useListOutputs();

  // A search handed over by another page fills the text filter, once per request.
  const seedSeen = useRef(seed?.n ?? 0);
  useEffect(() => {
    if (!seed || seed.n === seedSeen.current) return;
    seedSeen.current = seed.n;
    setFilterState({ ...EMPTY_FILTER, text: seed.text });
    setOffset(0);
  }, [seed]);

  const setFilter = (change: Partial<HistoryFilter>) => {
    setFilterState((old) => ({ ...old, ...change }));
    setOffset(0);
  };
  const body: Record<string, unknown> = { ...filter, offset, limit: LIMIT, ...(orderPick ? { order: orderPick } : {}) };
  const [view] = useOpView<HistoryView>('history.view', body, [JSON.stringify(body)], HISTORY_READS);
  const order: Order = orderPick ?? view?.order ?? 'new';

  const setOrder = (o: Order) => {
    setOrderPick(o);
    setOffset(0);
    void call('prefs.set', { key: 'veldo:ui:historySort', value: o });
  };
  const clear = () => {
    setFilterState(EMPTY_FILTER);
    if (order !== 'new') setOrder('new');
    setOffset(0);
  };

  const listed = () => ({ ...filter, ...(orderPick ? { order: orderPick } : {}) });
  // Print and PDF hold the selected rows when any are selected; Excel every listed row.
  const outputBody = () => ({ ...listed(), ids: [...selected] });
  const exportCsv = () => outputs.exportCsv(listed());
  const exportPdf = (batch: boolean) => outputs.exportPdf({ ...outputBody(), batch });
  const print = () => outputs.print(outputBody());

  return (
    <div class="hist-list-tab">
      <FilterCard view={view} filter={filter} setFilter={setFilter} order={order} setOrder={setOrder} onClear={clear} />
      <section class="card hist-card" data-view="history-list">
        <div class="hist-head">
          <h3 class="hist-title">
            {msg('history.listTitle')} <span class="badge" data-field="badge">{view?.badgeText ?? ''}</span>
          </h3>
          <div class="hist-tools no-print">
            {view && !view.viewer && (
              <button type="button" class="btn" title={msg('history.undoTitle')} data-action="undo" onClick={() => void runUndo()}>
                {msg('history.undoBtn')}
              </button>
            )}
            <button type="button" class="btn" data-action="excel" disabled={outputs.busy} onClick={() => void exportCsv()}>
              {msg('common.excel')}
            </button>
            <button type="button" class="btn" data-action="pdf" onClick={() => void exportPdf(false)}>
              {msg('common.pdf')}
            </button>
            <button type="button" class="btn" data-action="print" onClick={() => void print()}>
              <Icon name="print" size={16} />
              {msg('common.print')}
            </button>
          </div>
        </div>
        {outputs.progressLine}
        {selected.size > 0 && (
          <div class="hist-selbar no-print" data-view="selection">
            <span class="badge" data-field="selected">{displayNumber(String(selected.size), 'integer', lang)}</span>
            <span>{msg('common.select')}</span>
            <button type="button" class="btn small-btn" data-action="batch-print" onClick={() => void print()}>
              {msg('common.batchPrint')}
            </button>
            <button type="button" class="btn small-btn" data-action="batch-pdf" onClick={() => void exportPdf(true)}>
              {msg('common.batchPdf')}
            </button>
            <button type="button" class="btn small-btn" data-action="clear-selection" onClick={() => setSelected(new Set())}>
              {msg('common.clearSel')}
            </button>
          </div>
        )}
        {view && view.count === 0 && (
          <div class="hist-empty">
            <Icon name="history" size={28} />
            <p class="hist-empty-title">{msg('history.emptyTitle')}</p>
            <p class="muted">{msg('history.emptyHint')}</p>
          </div>
        )}
        <ul class="hist-rows">
          {view?.rows.map((row) => (
            <Row
              key={row.id}
              row={row}
              selected={selected.has(row.id)}
              onSelect={(on) => setSelected((s) => toggled(s, row.id, on))}
              editing={editing === row.id}
              onEdit={() => setEditing(row.id)}
              onEditDone={() => setEditing(null)}
            />
          ))}
        </ul>
        {view && <Pager window={view} name="history" onPage={setOffset} />}
      </section>
      {outputs.printBlock}
    </div>
  );
}
