// The two reports of one product, opened from the product drawer: its inventory movements
// with the running balance, and the accounting of its priced movements. The report covers
// the page it was opened from until Back (or Escape); it mounts itself on the document
// so that the drawer opens it with one call through the page's slots. Excel, print and
// PDF hold the whole report; the screen shows it one window at a time.
import { render } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { msg } from '../../web/src/app/i18n';
import { downloadText } from '../../web/src/csv';
import { downloadPdf } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { Icon } from '../../web/src/ui/icons';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { toast } from '../../web/src/ui/toast';
import { useDataRevision } from '../../web/src/useOpView';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';
import '../../stock/web/inventory.css';
import './history.css';

export type ReportKind = 'inventory' | 'accounting';

interface InventoryRow {
  date: string;
  kindText: string;
  qtyText: string;
  balanceText: string;
  note: string;
}

interface AccountingRow {
  date: string;
  kindText: string;
  qtyText: string;
  amountText: string;
  person: string;
  note: string;
}

interface ReportView extends ListWindowReply {
  name: string;
  supplier: string;
  unit: string;
  stockText: string;
  rows: (InventoryRow | AccountingRow)[];
  totals: { inText?: string; outText?: string; stockText?: string; buyCostText?: string; revenueText?: string; profitText?: string; profitNegative?: boolean };
}

const LIMIT = 100;
const REPORT_READS = { stores: ['products', 'transactions'] };

// The table's columns and how each row fills them.
const COLUMNS: Record<ReportKind, { head: string[]; cells: (r: InventoryRow & AccountingRow) => string[] }> = {
  inventory: {
    head: ['invoice.date', 'inventory.kind', 'invoice.qty', 'inventory.runningBalance', 'inventory.desc'],
    cells: (r) => [r.date, r.kindText, r.qtyText, r.balanceText, r.note],
  },
  accounting: {
    head: ['invoice.date', 'inventory.kind', 'invoice.qty', 'invoice.price', 'invoice.person', 'inventory.desc'],
    cells: (r) => [r.date, r.kindText, r.qtyText, r.amountText, r.person, r.note],
  },
};

function Figure({ label, value, tone, field }: { label: string; value?: string; tone?: 'profit' | 'loss'; field: string }) {
  if (!value) return null;
  return (
    <div class="inv-tile" data-field={field}>
      <span class="inv-tile-label">{label}</span>
      <span class={`inv-tile-value${tone ? ` hist-${tone}` : ''}`}>{value}</span>
    </div>
  );
}

export function ProductReport({ productId, which, onBack }: { productId: string; which: ReportKind; onBack: () => void }) {
  const [offset, setOffset] = useState(0);
  const [view, setView] = useState<ReportView | null>(null);
  const [printDoc, setPrintDoc] = useState<DocumentModel | null>(null);
  const printBox = useRef<HTMLDivElement>(null);
  const revision = useDataRevision(REPORT_READS);

  useEffect(() => {
    let live = true;
    void call<ReportView>('history.productReport', { productId, which, offset, limit: LIMIT }).then((r) => {
      if (!live) return;
      if (r.ok) setView(r);
      else {
        toast(r.error, 'error');
        onBack();
      }
    });
    return () => {
      live = false;
    };
  }, [productId, which, offset, revision]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onBack();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useLayoutEffect(() => {
    if (printDoc && printBox.current) printElement(printBox.current);
  }, [printDoc]);

  const print = async () => {
    const r = await call<{ document: DocumentModel }>('history.productReportDoc', { productId, which });
    if (r.ok) setPrintDoc({ ...r.document });
    else toast(r.error, 'error');
  };
  const pdf = async () => {
    toast(msg('inventory.makingPdf'));
    const ok = await downloadPdf('history.productReportPdf', { productId, which });
    toast(msg(ok ? 'inventory.pdfOk' : 'inventory.pdfErr'), ok ? 'success' : 'error');
  };

  const excel = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>('history.productReportCsv', { productId, which });
    if (!r.ok) return toast(r.error, 'error');
    if (downloadText(r.fileName, r.text)) toast(r.message);
    else toast(msg('common.error'), 'error');
  };

  const cols = COLUMNS[which];
  const t = view?.totals ?? {};
  const sub = view ? [view.supplier, view.unit ? `(${view.unit})` : ''].filter(Boolean).join(' ') : '';
  return (
    <div class="hist-report-layer" role="dialog" aria-modal="true" aria-label={msg(which === 'inventory' ? 'inventory.reportInventory' : 'inventory.reportAccounting')}>
      <div class="hist-report-bar no-print">
        <button type="button" class="btn" data-action="back" onClick={onBack}>
          <Icon name="chevron-start" size={16} />
          {msg('common.back')}
        </button>
        <span class="hist-report-kind">{msg(which === 'inventory' ? 'inventory.reportInventory' : 'inventory.reportAccounting')}</span>
        <div class="hist-tools">
          <button type="button" class="btn" data-action="excel" disabled={!view} onClick={() => void excel()}>
            {msg('common.excel')}
          </button>
          <button type="button" class="btn" data-action="print" disabled={!view} onClick={() => void print()}>
            <Icon name="print" size={16} />
            {msg('common.print')}
          </button>
          <button type="button" class="btn" data-action="pdf" disabled={!view} onClick={() => void pdf()}>
            {msg('common.pdf')}
          </button>
        </div>
      </div>
      {view && (
        <section class="card hist-report" data-report={which}>
          <h2 class="hist-report-name">{view.name}</h2>
          <p class="muted hist-report-sub">
            {sub}
            {which === 'inventory' && view.stockText && (
              <>
                {' • '}
                {msg('inventory.currentStock')}: <span data-field="stock">{view.stockText}</span>
              </>
            )}
          </p>
          {which === 'accounting' && (
            <div class="inv-tiles hist-report-tiles">
              <Figure field="buyCost" label={msg('inventory.buyCost')} value={t.buyCostText} />
              <Figure field="revenue" label={msg('inventory.sellRevenue')} value={t.revenueText} />
              <Figure field="profit" label={msg('inventory.profit')} value={t.profitText} tone={t.profitNegative ? 'loss' : 'profit'} />
            </div>
          )}
          {view.count === 0 ? (
            <p class="muted hist-empty-line">{msg('inventory.reportEmpty')}</p>
          ) : (
            <div class="hist-table-wrap">
              <table class="hist-table">
                <thead>
                  <tr>
                    {cols.head.map((k) => (
                      <th key={k}>{msg(k)}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {view.rows.map((r, i) => (
                    <tr key={offset + i}>
                      {cols.cells(r as InventoryRow & AccountingRow).map((c, j) => (
                        <td key={j} data-label={msg(cols.head[j])}>
                          {c}
                        </td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          <Pager window={view} name="product-report" onPage={setOffset} />
          {which === 'inventory' && (
            <div class="inv-tiles hist-report-tiles">
              <Figure field="totalIn" label={msg('inventory.totalIn')} value={t.inText} />
              <Figure field="totalOut" label={msg('inventory.totalOut')} value={t.outText} />
              <Figure field="currentStock" label={msg('inventory.currentStock')} value={t.stockText} />
            </div>
          )}
        </section>
      )}
      {printDoc && (
        <div class="print-only" ref={printBox}>
          <DocumentView doc={printDoc} />
        </div>
      )}
    </div>
  );
}

let root: HTMLElement | null = null;
let returnFocus: HTMLElement | null = null;

export function closeProductReport() {
  if (!root) return;
  render(null, root);
  returnFocus?.focus?.();
  returnFocus = null;
}

// Opens a report of the product, in place of one already open.
export function openProductReport(productId: string, which: ReportKind) {
  if (!root) {
    root = document.createElement('div');
    root.className = 'hist-report-root';
    document.body.appendChild(root);
  }
  returnFocus = returnFocus ?? (document.activeElement as HTMLElement | null);
  render(<ProductReport key={`${productId}:${which}`} productId={productId} which={which} onBack={closeProductReport} />, root);
}
