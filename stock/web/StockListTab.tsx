// The Inventory tab: the last seven days as bars, the products in stock with their value,
// days left and suggested order, the search, the restock filter, the sort and the
// compact view, and the Excel, PDF and print outputs. The core filters, sorts and
// words the rows of one window; the tab draws them and asks for the next window as the
// user scrolls towards the end of the drawn rows.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { msg } from '../../web/src/app/i18n';
import { isBuilt } from '../../web/src/app/screens';
import { downloadText } from '../../web/src/csv';
import { downloadPdf } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { usePref } from '../../web/src/usePref';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';
import { SortChoice, useListSort } from './SortChoice';

export interface WeekDay {
  label: string;
  inQty?: number;
  outQty?: number;
  inText?: string;
  outText?: string;
  inPx: number;
  outPx: number;
  inFaded?: boolean;
  outFaded?: boolean;
}

export interface TypeBadge {
  text: string;
  background: string;
  foreground: string;
}

export interface TxnNote {
  kind: 'in' | 'out';
  qtyText: string;
  date: string;
  note: string;
}

interface StockRow {
  id: string;
  name: string;
  sellerUnit: string;
  typeBadge: TypeBadge;
  low: boolean;
  stockText: string;
  valueText?: string;
  daysLeftText?: string;
  daysRed?: boolean;
  orderText?: string;
  barPct: number;
  notes: TxnNote[];
}

// One window of the list: rows [offset, offset + rows.length) of `count`.
interface StockList {
  offset: number;
  count: number;
  countText: string;
  week: { empty: boolean; days: WeekDay[] };
  rows: StockRow[];
}

// Rows asked per window, and the most one re-read asks at once (the core's limit).
const SLICE = 100;
const MOST = 500;

// Seven days of in and out bars; the heights come from the core.
// Drawn also outside the page's tree (the product drawer), so it reads no context.
export function WeekBars({ days, title, empty, className }: { days: WeekDay[]; title: string; empty?: string; className?: string }) {
  return (
    <div class={`inv-week ${className ?? ''}`}>
      <div class="inv-week-head">
        <span class="inv-week-title">{title}</span>
        <span class="inv-legend inv-legend-in">{msg('inventory.weekIn')}</span>
        <span class="inv-legend inv-legend-out">{msg('inventory.weekOut')}</span>
      </div>
      {empty ? (
        <p class="muted inv-week-empty">{empty}</p>
      ) : (
        <div class="inv-week-days">
          {days.map((d, i) => (
            <div class="inv-week-day" key={i}>
              <div class="inv-week-bars">
                <span class={`inv-bar inv-bar-in${d.inFaded ? ' is-faded' : ''}`} style={{ height: `${d.inPx}px` }} title={d.inText} />
                <span class={`inv-bar inv-bar-out${d.outFaded ? ' is-faded' : ''}`} style={{ height: `${d.outPx}px` }} title={d.outText} />
              </div>
              <span class="inv-week-label">{d.label}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function KindBadge({ kind, text }: { kind: string; text?: string }) {
  return <span class={`badge ${kind === 'in' ? 'badge-success' : 'badge-warning'}`}>{text ?? msg(kind === 'in' ? 'inventory.entryTitle' : 'inventory.exitTitle')}</span>;
}

function Row({ row, compact, onOpen, onHistory }: { row: StockRow; compact: boolean; onOpen: () => void; onHistory: (() => void) | null }) {
  return (
    <div
      class={`inv-stock-row${row.low ? ' is-low' : ''}${compact ? ' is-compact' : ''}`}
      data-id={row.id}
      role="button"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && e.target === e.currentTarget) onOpen();
      }}
    >
      <div class="inv-stock-main">
        <span class="inv-stock-name">{row.name}</span>
        <span class="muted">{row.sellerUnit}</span>
        <span class="product-badge" style={{ background: row.typeBadge.background, color: row.typeBadge.foreground }}>
          {row.typeBadge.text}
        </span>
        {row.low && <span class="badge badge-danger">{msg('inventory.needCharge')}</span>}
      </div>
      <div class="inv-stock-figures">
        <span class="inv-stock-qty">{row.stockText}</span>
        {row.valueText && <span class="muted">{row.valueText}</span>}
        {row.daysLeftText && <span class={`badge ${row.daysRed ? 'badge-danger' : 'badge-warning'}`}>{row.daysLeftText}</span>}
        {row.orderText && <span class="inv-order">{row.orderText}</span>}
        {onHistory && (
          <button
            type="button"
            class="btn small-btn"
            onClick={(e) => {
              e.stopPropagation();
              onHistory();
            }}
          >
            {msg('inventory.productHistory')}
          </button>
        )}
      </div>
      {!compact && (
        <>
          <div class="inv-stock-track">
            <span class="inv-stock-fill" style={{ width: `${row.barPct}%` }} />
          </div>
          {row.notes.length > 0 && (
            <ul class="inv-notes">
              {row.notes.map((n, i) => (
                <li key={i}>
                  <KindBadge kind={n.kind} /> <span>{n.qtyText}</span> <span class="muted">{n.date}</span> <span>{n.note}</span>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}

export function StockListTab({ revision, onOpen }: { revision: number; onOpen: (id: string) => void }) {
  const app = useApp();
  const [sortKey, setSort] = useListSort('veldo:ui:stockSort');
  const [compactOwn, setCompact] = usePref<boolean>('veldo:ui:stockCompact', false);
  const compact = compactOwn === true || app.view.compactAll === true;
  const [q, setQ] = useState('');
  const [lowOnly, setLowOnly] = useState(false);
  const [list, setList] = useState<StockList | null>(null);
  const [report, setReport] = useState<DocumentModel | null>(null);
  const asked = useRef(0);
  const loading = useRef(false);
  const filterKey = useRef('');
  const end = useRef<HTMLDivElement>(null);
  const printBox = useRef<HTMLDivElement>(null);
  const body = { q, lowOnly, sort: sortKey };

  // The first window after a search, filter or sort change; after a change elsewhere the
  // windows already drawn are read again (up to the core's limit), so the place is kept.
  useEffect(() => {
    const key = JSON.stringify(body);
    const fresh = key !== filterKey.current;
    filterKey.current = key;
    const limit = fresh ? SLICE : Math.min(MOST, Math.max(SLICE, list?.rows.length ?? 0));
    const n = ++asked.current;
    loading.current = true;
    void call<StockList>('inventory.stockList', { ...body, offset: 0, limit }).then((r) => {
      if (n !== asked.current) return;
      loading.current = false;
      if (r.ok) setList(r);
      else toast(r.error, 'error');
    });
  }, [q, lowOnly, sortKey, revision]);

  // The next window as the end of the drawn rows comes into view.
  const loaded = list?.rows.length ?? 0;
  const count = list?.count ?? 0;
  useEffect(() => {
    const el = end.current;
    if (!el || loaded >= count || typeof IntersectionObserver === 'undefined') return;
    const more = () => {
      if (loading.current) return;
      const n = ++asked.current;
      loading.current = true;
      void call<StockList>('inventory.stockList', { ...body, offset: loaded, limit: SLICE }).then((r) => {
        if (n !== asked.current) return;
        loading.current = false;
        if (!r.ok) return toast(r.error, 'error');
        setList((old) => (old && r.offset === old.rows.length ? { ...r, offset: 0, rows: [...old.rows, ...r.rows] } : old));
      });
    };
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) more();
    }, { rootMargin: '600px' });
    seen.observe(el);
    return () => seen.disconnect();
  }, [loaded, count, q, lowOnly, sortKey]);

  useLayoutEffect(() => {
    if (!report || !printBox.current) return;
    printElement(printBox.current);
  }, [report]);

  const exportCsv = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>('inventory.csv', body);
    if (!r.ok) toast(r.error, 'error');
    else if (downloadText(r.fileName, r.text)) toast(r.message);
    else toast(msg('common.error'), 'error');
  };

  const exportPdf = async () => {
    toast(msg('inventory.makingPdf'));
    const ok = await downloadPdf('inventory.pdf', body);
    toast(msg(ok ? 'inventory.pdfOk' : 'inventory.pdfErr'), ok ? 'success' : 'error');
  };

  const print = async () => {
    const r = await call<{ document: DocumentModel }>('inventory.report', body);
    if (r.ok) setReport({ ...r.document });
    else toast(r.error, 'error');
  };

  const history = isBuilt('history') ? (seed: string) => app.navigate('history', { seed }) : null;

  return (
    <section class="card inv-stock">
      <div class="inv-stock-head">
        <h3 class="inv-title">
          {msg('inventory.stockTitle')} <span class="badge">{list?.countText ?? ''}</span>
        </h3>
        <div class="inv-tools no-print">
          <button type="button" class="btn" onClick={() => void exportCsv()}>
            {msg('common.excel')}
          </button>
          <button type="button" class="btn" onClick={() => void exportPdf()}>
            {msg('common.pdf')}
          </button>
          <button type="button" class="btn" onClick={() => void print()}>
            <Icon name="print" size={16} />
            {msg('common.print')}
          </button>
        </div>
      </div>
      {list && <WeekBars days={list.week.days} title={msg('inventory.weekTitle')} empty={list.week.empty ? msg('inventory.weekEmpty') : undefined} />}
      <div class="inv-filters no-print">
        <div class="products-search">
          <Icon name="search" size={16} />
          <input class="field" type="search" value={q} placeholder={msg('inventory.searchPh')} aria-label={msg('inventory.searchPh')} onInput={(e) => setQ(e.currentTarget.value)} />
        </div>
        <label class="products-check">
          <input type="checkbox" checked={lowOnly} onChange={(e) => setLowOnly(e.currentTarget.checked)} />
          {msg('inventory.lowOnly')}
        </label>
        <SortChoice value={sortKey} onChange={setSort} />
        <label class="products-check">
          <input type="checkbox" checked={compactOwn === true} onChange={(e) => setCompact(e.currentTarget.checked)} />
          {msg('inventory.compact')}
        </label>
      </div>
      {list && list.count === 0 && (
        <div class="inv-empty">
          <Icon name="box" size={28} />
          <p class="inv-empty-title">{msg('inventory.emptyStock')}</p>
          <p class="muted">{msg('inventory.emptyStockHint')}</p>
        </div>
      )}
      <div class="inv-stock-rows">
        {list?.rows.map((row) => (
          <Row key={row.id} row={row} compact={compact} onOpen={() => onOpen(row.id)} onHistory={history ? () => history(row.name) : null} />
        ))}
        <div ref={end} aria-hidden="true" />
      </div>
      {report && (
        <div class="print-only" ref={printBox}>
          <DocumentView doc={report} />
        </div>
      )}
    </section>
  );
}
