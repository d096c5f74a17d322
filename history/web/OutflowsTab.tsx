// The Outflows tab: every dispatch of the workspace with the actions that reverse or
// repeat it (return to stock, refund with money, repeat), its invoice and its deletion,
// and the listed dispatches as Excel, PDF and print (the history's exports in their
// outflows mode). The core decides which actions a row offers (viewers, refunded sales,
// priced rows).
import { useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { displayNumber } from '../../web/src/format/numberInput';
import { confirmDialog } from '../../web/src/ui/confirm';
import { debounceGuard } from '../../web/src/ui/debounce';
import { Icon } from '../../web/src/ui/icons';
import { Pager } from '../../web/src/ui/Pager';
import { toast } from '../../web/src/ui/toast';
import { useOpView } from '../../web/src/useOpView';
import { openInvoice } from '../../sales/web/InvoiceView';
import type { Order } from './historyLogic';
import { TypeTag } from './TypeTag';
import { useListOutputs } from './useListOutputs';
import type { OutRow, OutflowsView } from './types';

const LIMIT = 50;
const OUTFLOW_READS = { stores: ['transactions', 'products'] };

// The question before a refund: the action's name as a question in the language.
export function refundQuestion(label: string, lang: string): string {
  return `${label}${lang === 'en' ? '?' : '؟'}`;
}

function OutflowRow({ row }: { row: OutRow }) {
  const { msg, lang, navigate } = useApp();
  const guard = useRef(debounceGuard());
  const answer = (r: { ok: boolean; error?: string; message?: string }) => {
    if (r.ok) toast(r.message ?? '');
    else toast(r.error ?? msg('common.error'), 'error');
  };
  const back = async () => {
    if (!guard.current()) return;
    answer(await call<{ message: string }>('history.returnToStock', { id: row.id }));
  };
  // The refund's checks come first, so a refusal is shown before any question.
  const refund = async () => {
    const check = await call('history.refund', { id: row.id, check: true });
    if (!check.ok) return toast(check.error, 'error');
    confirmDialog(
      refundQuestion(msg('archive.refund'), lang),
      () => void call<{ message: string }>('history.refund', { id: row.id }).then(answer),
      msg('archive.refund'),
    );
  };
  const remove = () =>
    confirmDialog(
      msg('archive.deleteConfirm'),
      () => void call<{ message: string }>('history.delete', { id: row.id, from: 'outs' }).then(answer),
      msg('archive.deleteYes'),
    );
  return (
    <li class={`hist-row${row.refunded ? ' is-refunded' : ''}`} data-id={row.id}>
      <div class="hist-row-text">
        <span class="badge badge-warning">{msg('archive.kindOut')}</span>{' '}
        {row.refunded && <span class="badge badge-danger">{msg('archive.refunded')}</span>}{' '}
        <span class="hist-row-title">{row.title}</span>
        <span class="hist-sep"> — </span>
        <span>{row.supplier}</span> <TypeTag badge={row.typeBadge} />
        <span class="hist-sep"> — </span>
        <span class="muted">{row.dateText}</span>
      </div>
      {(row.amountText || row.person) && (
        <div class="hist-row-line">
          {row.amountText && <span class="hist-amount">{row.amountText}</span>}
          {row.discountText && <span class="muted"> ({msg('invoice.discount')} {row.discountText})</span>}
          {row.person && <span> • {row.person}</span>}
        </div>
      )}
      {row.note && <div class="hist-row-line hist-note">{row.note}</div>}
      <div class="hist-row-actions no-print">
        {row.canBack && (
          <button type="button" class="btn small-btn" data-action="back" onClick={() => void back()}>
            {msg('archive.back')}
          </button>
        )}
        {row.canRepeat && (
          <button type="button" class="btn small-btn" data-action="repeat" onClick={() => navigate('inventory', { draft: { ...row.draft } })}>
            {msg('archive.repeat')}
          </button>
        )}
        {row.canRefund && (
          <button type="button" class="btn small-btn" data-action="refund" onClick={() => void refund()}>
            {msg('archive.refund')}
          </button>
        )}
        {row.canInvoice && (
          <button type="button" class="btn small-btn" data-action="invoice" onClick={() => openInvoice(row.id)}>
            {msg('invoice.title')}
          </button>
        )}
        {row.canDelete && (
          <button type="button" class="btn small-btn btn-danger" data-action="delete" onClick={remove}>
            <Icon name="trash" size={14} />
            {msg('archive.deleteRec')}
          </button>
        )}
      </div>
    </li>
  );
}

export function OutflowsTab() {
  const { msg, lang } = useApp();
  const [text, setText] = useState('');
  const [orderPick, setOrderPick] = useState<Order | null>(null);
  const [offset, setOffset] = useState(0);
  const body: Record<string, unknown> = { text, offset, limit: LIMIT, ...(orderPick ? { order: orderPick } : {}) };
  const [view] = useOpView<OutflowsView>('history.outflows', body, [JSON.stringify(body)], OUTFLOW_READS);
  const order: Order = orderPick ?? view?.order ?? 'new';
  const setOrder = (o: Order) => {
    setOrderPick(o);
    setOffset(0);
    void call('prefs.set', { key: 'veldo:ui:archiveSort', value: o });
  };

  const outputs = useListOutputs();
  // What the outputs hold: the listed outflows, searched and ordered as on screen.
  const outputBody = () => ({ view: 'outs', text, ...(orderPick ? { order: orderPick } : {}) });
  const exportCsv = () => outputs.exportCsv(outputBody());
  const exportPdf = () => outputs.exportPdf(outputBody());
  const print = () => outputs.print(outputBody());

  return (
    <section class="card hist-card" data-view="outflows">
      <div class="hist-head">
        <h3 class="hist-title">
          {msg('archive.title')} <span class="badge" data-field="count">{view ? displayNumber(String(view.count), 'integer', lang) : ''}</span>
        </h3>
        <div class="hist-tools no-print">
          <button type="button" class="btn" data-action="excel" disabled={outputs.busy} onClick={() => void exportCsv()}>
            {msg('common.excel')}
          </button>
          <button type="button" class="btn" data-action="pdf" onClick={() => void exportPdf()}>
            {msg('common.pdf')}
          </button>
          <button type="button" class="btn" data-action="print" onClick={() => void print()}>
            <Icon name="print" size={16} />
            {msg('common.print')}
          </button>
        </div>
      </div>
      {outputs.progressLine}
      <p class="muted hist-desc">{msg('archive.desc')}</p>
      <div class="hist-filter-grid no-print">
        <div class="products-search hist-search">
          <Icon name="search" size={16} />
          <input
            class="field"
            type="search"
            value={text}
            placeholder={msg('archive.searchPh')}
            aria-label={msg('archive.searchPh')}
            onInput={(e) => {
              setText(e.currentTarget.value);
              setOffset(0);
            }}
          />
        </div>
        <select class="field" data-filter="order" aria-label={msg('archive.orderNew')} value={order} onChange={(e) => setOrder(e.currentTarget.value as Order)}>
          <option value="new">{msg('archive.orderNew')}</option>
          <option value="old">{msg('archive.orderOld')}</option>
        </select>
      </div>
      {view && view.count === 0 && (
        <div class="hist-empty">
          <Icon name="box" size={28} />
          <p class="hist-empty-title">{msg('archive.empty')}</p>
        </div>
      )}
      <ul class="hist-rows">
        {view?.rows.map((row) => (
          <OutflowRow key={row.id} row={row} />
        ))}
      </ul>
      {view && <Pager window={view} name="outflows" onPage={setOffset} />}
      {outputs.printBlock}
    </section>
  );
}
