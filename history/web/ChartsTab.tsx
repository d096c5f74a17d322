// The Charts tab: the in and out quantities of the last 12 Jalali months as bars, and the
// per-product financial report (turnover), each with its printout; the turnover also as
// Excel and PDF. The core sums and words the figures; the tab only scales the bars.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { downloadText } from '../../web/src/csv';
import { downloadPdf } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { useOpView } from '../../web/src/useOpView';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';
import { barFor, largestOf } from './historyLogic';
import type { ChartsView, MonthBar, TurnoverRow } from './types';

const CHART_READS = { stores: ['transactions', 'products', 'service_sales', 'installments'] };

function Months({ months, empty, onPrint }: { months: MonthBar[]; empty: boolean; onPrint: () => void }) {
  const { msg } = useApp();
  const largest = largestOf(months);
  return (
    <section class="card hist-card" data-view="months">
      <div class="hist-head">
        <h3 class="hist-title">{msg('history.monthTitle')}</h3>
        <span class="inv-legend inv-legend-in">{msg('history.monthIn')}</span>
        <span class="inv-legend inv-legend-out">{msg('history.monthOut')}</span>
        <div class="hist-tools no-print">
          <button type="button" class="btn" data-action="print-months" onClick={onPrint}>
            <Icon name="print" size={16} />
            {msg('common.print')}
          </button>
        </div>
      </div>
      {empty ? (
        <p class="muted hist-empty-line">{msg('history.monthEmpty')}</p>
      ) : (
        <div class="hist-months">
          {months.map((m, i) => {
            const a = barFor(m.in, largest);
            const b = barFor(m.out, largest);
            return (
              <div class="hist-month" key={i} data-month={i}>
                <div class="hist-month-bars">
                  <span class={`inv-bar inv-bar-in${a.faded ? ' is-faded' : ''}`} style={{ height: `${a.px}px` }} title={`${msg('history.monthIn')}: ${m.inText}`} />
                  <span class={`inv-bar inv-bar-out${b.faded ? ' is-faded' : ''}`} style={{ height: `${b.px}px` }} title={`${msg('history.monthOut')}: ${m.outText}`} />
                </div>
                <span class="hist-month-label">{m.label}</span>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}

function TurnoverLine({ row }: { row: TurnoverRow }) {
  const { msg } = useApp();
  return (
    <li class="hist-turnover-row">
      <span class="hist-row-title">{row.label}</span>
      <span class="hist-sep"> — </span>
      <span>
        {msg('turnover.soldQty')}: {row.qtyText}
      </span>
      <span class="hist-figures">
        <span>
          {msg('turnover.revenue')}: {row.revenueText}
        </span>
        {row.costText && (
          <span>
            {msg('turnover.cost')}: {row.costText}
          </span>
        )}
        {row.profitText && (
          <span class={row.negative ? 'hist-loss' : 'hist-profit'} data-field="profit">
            {msg('turnover.profit')}: {row.profitText}
            {row.marginText && <> ({row.marginText})</>}
          </span>
        )}
      </span>
    </li>
  );
}

export function ChartsTab() {
  const { msg } = useApp();
  const [view] = useOpView<ChartsView>('history.charts', {}, [], CHART_READS);
  const [printDoc, setPrintDoc] = useState<DocumentModel | null>(null);
  const printBox = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (printDoc && printBox.current) printElement(printBox.current);
  }, [printDoc]);

  const print = async (which: 'months' | 'turnover') => {
    const r = await call<{ document: DocumentModel }>('history.chartsDoc', { which });
    if (r.ok) setPrintDoc({ ...r.document });
    else toast(r.error, 'error');
  };
  const pdf = async () => {
    toast(msg('inventory.makingPdf'));
    const ok = await downloadPdf('history.turnoverPdf', {});
    toast(msg(ok ? 'inventory.pdfOk' : 'inventory.pdfErr'), ok ? 'success' : 'error');
  };

  const excel = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>('history.turnoverCsv', {});
    if (!r.ok) return toast(r.error, 'error');
    if (downloadText(r.fileName, r.text)) toast(r.message);
    else toast(msg('common.error'), 'error');
  };

  if (!view) return null;
  const t = view.turnover;
  return (
    <div class="hist-charts">
      <Months months={view.months} empty={view.monthsEmpty} onPrint={() => void print('months')} />
      <section class="card hist-card" data-view="turnover">
        <div class="hist-head">
          <h3 class="hist-title">{msg('turnover.title')}</h3>
          <div class="hist-tools no-print">
            <button type="button" class="btn" data-action="excel-turnover" onClick={() => void excel()}>
              {msg('common.excel')}
            </button>
            <button type="button" class="btn" data-action="print-turnover" onClick={() => void print('turnover')}>
              <Icon name="print" size={16} />
              {msg('common.print')}
            </button>
            <button type="button" class="btn" data-action="pdf-turnover" onClick={() => void pdf()}>
              {msg('common.pdf')}
            </button>
          </div>
        </div>
        {t.empty ? (
          <p class="muted hist-empty-line">{msg('turnover.empty')}</p>
        ) : (
          <>
            <ul class="hist-rows">
              {t.rows.map((row, i) => (
                <TurnoverLine key={i} row={row} />
              ))}
            </ul>
            <p class="hist-total hist-figures" data-field="totals">
              <strong>{msg('accounting.total')}</strong>
              {t.totalQtyText && (
                <span>
                  {msg('turnover.soldQty')}: {t.totalQtyText}
                </span>
              )}
              {t.totalRevenueText && (
                <span>
                  {msg('turnover.revenue')}: {t.totalRevenueText}
                </span>
              )}
              {t.totalCostText && (
                <span>
                  {msg('turnover.cost')}: {t.totalCostText}
                </span>
              )}
              {t.totalProfitText && (
                <span class={t.totalNegative ? 'hist-loss' : 'hist-profit'} data-field="total-profit">
                  {msg('turnover.profit')}: {t.totalProfitText}
                </span>
              )}
            </p>
          </>
        )}
      </section>
      {printDoc && (
        <div class="print-only" ref={printBox}>
          <DocumentView doc={printDoc} />
        </div>
      )}
    </div>
  );
}
