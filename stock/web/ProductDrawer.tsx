// The product drawer: a side panel with one product's stock and totals, its last seven
// days, its unit prices and its latest records. It is opened from the Inventory list and
// from the products list, and mounts itself on the document so that any list can open
// it with one call. Escape or a press outside closes it; it re-reads when the core
// reports changed data or an undo.
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { msg } from '../../web/src/app/i18n';
import { productReportOpener } from '../../web/src/app/slots';
import { useDataRevision } from '../../web/src/useOpView';
import { isSeller } from '../../core/locks/web/roles';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { openInvoice } from '../../sales/web/InvoiceView';
import { KindBadge, WeekBars, type TxnNote, type TypeBadge, type WeekDay } from './StockListTab';
import './inventory.css';

interface DrawerView {
  name: string;
  sellerUnit: string;
  typeBadge: TypeBadge;
  stockText: string;
  totalInText: string;
  totalOutText: string;
  week: { days: WeekDay[] };
  prices: { date: string; kind: 'in' | 'out'; priceText: string; px: number }[];
  latest: (TxnNote & { id?: string; kindText?: string; invoiceText?: string; canInvoice?: boolean })[];
}

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div class="inv-tile">
      <span class="inv-tile-label">{label}</span>
      <span class="inv-tile-value">{value}</span>
    </div>
  );
}

const DRAWER_READS = { stores: ['products', 'transactions', 'lists'] };

// `onHistory`, given while the history page is built, opens it searched by the name.
// `sale`, when given, is the record to point out among the latest ones.
export function ProductDrawer({ productId, sale, onClose, onHistory }: { productId: string; sale?: string; onClose: () => void; onHistory?: (name: string) => void }) {
  const [view, setView] = useState<DrawerView | null>(null);
  const revision = useDataRevision(DRAWER_READS);
  const panel = useRef<HTMLElement>(null);
  // A report replaces the page the drawer was opened on, so the drawer closes first.
  const openReport = (which: 'inventory' | 'accounting') => {
    onClose();
    productReportOpener?.(productId, which);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    const before = document.activeElement as HTMLElement | null;
    panel.current?.focus();
    return () => {
      window.removeEventListener('keydown', onKey);
      before?.focus?.();
    };
  }, []);

  useEffect(() => {
    let live = true;
    void call<DrawerView>('inventory.drawer', { productId }).then((r) => {
      if (!live) return;
      if (r.ok) setView(r);
      else {
        toast(r.error, 'error');
        onClose();
      }
    });
    return () => {
      live = false;
    };
  }, [productId, revision]);

  return (
    <div class="inv-drawer-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <aside ref={panel} class="inv-drawer" role="dialog" aria-modal="true" aria-label={view?.name ?? ''} tabIndex={-1}>
        <div class="inv-drawer-head">
          <div class="inv-drawer-titles">
            <h3 class="inv-drawer-name">{view?.name ?? ''}</h3>
            {view && (
              <div class="inv-drawer-sub">
                <span class="muted">{view.sellerUnit}</span>
                <span class="product-badge" style={{ background: view.typeBadge.background, color: view.typeBadge.foreground }}>
                  {view.typeBadge.text}
                </span>
              </div>
            )}
          </div>
          <button type="button" class="btn icon-btn" aria-label={msg('common.close')} title={msg('common.close')} onClick={onClose}>
            <Icon name="close" size={16} />
          </button>
        </div>
        {view && (
          <>
            <div class="inv-tiles inv-drawer-tiles">
              <Tile label={msg('drawer.stock')} value={view.stockText} />
              <Tile label={msg('drawer.totalIn')} value={view.totalInText} />
              <Tile label={msg('drawer.totalOut')} value={view.totalOutText} />
            </div>
            <WeekBars days={view.week.days} title={msg('drawer.weekTitle')} className="is-small" />
            <section class="inv-drawer-section" data-section="prices">
              <h4>{msg('drawer.priceHistory')}</h4>
              {view.prices.length > 0 && (
                <div class="inv-prices">
                  {view.prices.map((p, i) => (
                    <div class="inv-price" key={i} title={p.date}>
                      <span class="inv-price-text">{p.priceText}</span>
                      <span class={`inv-bar inv-bar-${p.kind}`} style={{ height: `${p.px}px` }} />
                      <span class="inv-price-date muted">{p.date}</span>
                    </div>
                  ))}
                </div>
              )}
            </section>
            <section class="inv-drawer-section" data-section="latest">
              <h4>{msg('drawer.lastTxns')}</h4>
              {view.latest.length === 0 ? (
                <p class="muted">{msg('drawer.noTxns')}</p>
              ) : (
                <ul class="inv-notes">
                  {view.latest.map((t, i) => (
                    <li key={i} class={sale && t.id === sale ? 'is-picked' : undefined} data-txn={t.id}>
                      <KindBadge kind={t.kind} text={t.kindText} /> <span>{t.qtyText}</span> <span class="muted">{t.date}</span>
                      {t.canInvoice && t.id ? (
                        <button type="button" class="inv-invoice inv-invoice-open" title={msg('invoice.open')} onClick={() => openInvoice(t.id ?? '')}>
                          {t.invoiceText ?? msg('invoice.open')}
                        </button>
                      ) : (
                        t.invoiceText && <span class="inv-invoice">{t.invoiceText}</span>
                      )}{' '}
                      <span>{t.note}</span>
                    </li>
                  ))}
                </ul>
              )}
            </section>
            {(onHistory || productReportOpener) && (
              <div class="inv-actions">
                {productReportOpener && (
                  <>
                    <button type="button" class="btn" data-action="report-inventory" onClick={() => openReport('inventory')}>
                      {msg('inventory.reportInventory')}
                    </button>
                    {!isSeller() && (
                      <button type="button" class="btn" data-action="report-accounting" onClick={() => openReport('accounting')}>
                        {msg('inventory.reportAccounting')}
                      </button>
                    )}
                  </>
                )}
                {onHistory && (
                  <button
                    type="button"
                    class="btn"
                    onClick={() => {
                      onClose();
                      onHistory(view.name);
                    }}
                  >
                    {msg('drawer.fullHistory')}
                  </button>
                )}
              </div>
            )}
          </>
        )}
      </aside>
    </div>
  );
}

let root: HTMLElement | null = null;

export function closeProductDrawer() {
  if (root) render(null, root);
}

// Opens the drawer on a product, in place of one already open.
export function openProductDrawer(productId: string, onHistory?: (name: string) => void, sale?: string) {
  if (!root) {
    root = document.createElement('div');
    root.className = 'inv-drawer-root';
    document.body.appendChild(root);
  }
  render(<ProductDrawer key={`${productId}:${sale ?? ''}`} productId={productId} sale={sale} onClose={closeProductDrawer} onHistory={onHistory} />, root);
}
