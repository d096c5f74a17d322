// The listed products: heading with the count, import / export / label printing, the
// search field, the sort and the compact view, and the rows. The core searches and sorts
// the whole catalog; the list asks it only for the rows in view (fixed row height, the
// visible slice plus a margin), so a catalog of any size scrolls alike.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { isBuilt } from '../../web/src/app/screens';
import { downloadText } from '../../web/src/csv';
import { bytesToBase64 } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { confirmDialog } from '../../web/src/ui/confirm';
import { debounceGuard } from '../../web/src/ui/debounce';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { useNarrow } from '../../web/src/ui/useNarrow';
import { usePref } from '../../web/src/usePref';
import { useReadOnly } from '../../core/locks/web/roles';
import { covers, sliceFor, visibleRows } from './listWindow';
import { ShelfLabel } from './ShelfLabel';
import { openProductDrawer } from './ProductDrawer';
import { type ProductRow, type ProductsView, type ShelfLabelModel } from './productTypes';
import { SortChoice, useListSort } from './SortChoice';

const ROW_HEIGHT = 64;
const ROW_HEIGHT_COMPACT = 45;
// On a phone a row takes two lines (name and details, then stock and buttons) so that
// its price and minimum are not cut.
const ROW_HEIGHT_NARROW = 128;
const ROW_HEIGHT_NARROW_COMPACT = 108;
const MARGIN_ROWS = 8;
const EXTRA_ROWS = 40;
const VIEW_MAX_PX = 640;

interface Loaded {
  key: string; // query, sort and revision the rows belong to
  view: ProductsView;
}

function Row({ row, compact, canEdit, onEdit, onLabel, onDelete, onHistory, onOpen }: {
  row: ProductRow;
  compact: boolean;
  canEdit: boolean;
  onEdit: () => void;
  onLabel: () => void;
  onDelete: () => void;
  onHistory: (() => void) | null;
  onOpen: () => void;
}) {
  const { msg } = useApp();
  return (
    <div class={`product-row${compact ? ' is-compact' : ''}`} data-id={row.id}>
      {row.photo ? (
        <img class="product-thumb" src={row.photo} alt="" />
      ) : (
        <span class="product-thumb product-initial" aria-hidden="true">
          {row.initial}
        </span>
      )}
      <div
        class="product-main is-openable"
        role="button"
        tabIndex={0}
        onClick={onOpen}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && e.target === e.currentTarget) onOpen();
        }}
      >
        <div class="product-name">{row.name}</div>
        <div class="product-line">
          <span>{row.sellerUnit}</span>
          <span class="product-badge" style={{ background: row.badge.background, color: row.badge.foreground }}>
            {row.type}
          </span>
          {row.saleBadge && <span class="product-badge product-sale">{row.saleBadge}</span>}
          {row.minText && <span>• {row.minText}</span>}
          {row.priceText && <span>• {row.priceText}</span>}
        </div>
      </div>
      <div class="product-stock">
        <span class="product-stock-value">{row.stockText}</span>
        {!compact && <span class="product-stock-caption muted">{msg('products.stock')}</span>}
      </div>
      <div class="product-buttons">
        {onHistory && (
          <button type="button" class="btn icon-btn" title={msg('products.historyTitle')} aria-label={msg('products.historyTitle')} onClick={onHistory}>
            <Icon name="history" size={16} />
          </button>
        )}
        {canEdit && (
          <button type="button" class="btn small-btn" title={msg('products.editTitle2')} onClick={onEdit}>
            {msg('products.editTitle2')}
          </button>
        )}
        <button type="button" class="btn icon-btn" title={msg('products.labelTitle')} aria-label={msg('products.labelTitle')} onClick={onLabel}>
          <Icon name="print" size={16} />
        </button>
        {canEdit && (
          <button type="button" class="btn icon-btn btn-danger" title={msg('products.deleteTitle')} aria-label={msg('products.deleteTitle')} onClick={onDelete}>
            <Icon name="trash" size={16} />
          </button>
        )}
      </div>
    </div>
  );
}

export function ProductList({ revision, canEdit, onEdit, onLabel, onDeleted }: {
  revision: number;
  canEdit: boolean;
  onEdit: (id: string) => void;
  onLabel: (id: string) => void;
  onDeleted: (id: string) => void;
}) {
  const app = useApp();
  const { msg } = app;
  const { block } = useReadOnly();
  const [sortKey, setSort] = useListSort('veldo:ui:productsSort');
  const [compactOwn, setCompact] = usePref<boolean>('veldo:ui:productsCompact', false);
  const [compactAll] = usePref<boolean>('veldo:ui:compactAll', false);
  const compact = compactOwn === true || compactAll === true;
  const narrow = useNarrow();
  const rowHeight = narrow
    ? compact
      ? ROW_HEIGHT_NARROW_COMPACT
      : ROW_HEIGHT_NARROW
    : compact
      ? ROW_HEIGHT_COMPACT
      : ROW_HEIGHT;

  const [q, setQ] = useState('');
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [labels, setLabels] = useState<ShelfLabelModel[] | null>(null);
  const [importing, setImporting] = useState<{ done: number; total: number; text: string } | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const printBox = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const asked = useRef(0);
  const guard = useRef(debounceGuard());

  const queryKey = `${q}\n${sortKey}`;
  const key = `${queryKey}\n${revision}`;
  const fetchSlice = async (offset: number, limit: number, forKey: string) => {
    const n = ++asked.current;
    const r = await call<ProductsView>('products.view', { q, sort: sortKey, offset, limit });
    if (n !== asked.current) return;
    if (r.ok) setLoaded({ key: forKey, view: r });
    else toast(r.error, 'error');
  };

  const view = loaded?.view;
  const count = view?.count ?? 0;
  const viewHeight = Math.min(VIEW_MAX_PX, count * rowHeight);
  const range = visibleRows(scrollTop, viewHeight, rowHeight, count, MARGIN_ROWS);

  // Switching the compact view keeps the same first row in view.
  const lastHeight = useRef(rowHeight);
  useLayoutEffect(() => {
    const before = lastHeight.current;
    lastHeight.current = rowHeight;
    if (before === rowHeight || !scroller.current) return;
    const top = Math.round(scroller.current.scrollTop / before) * rowHeight;
    scroller.current.scrollTop = top;
    setScrollTop(top);
  }, [rowHeight]);

  // A new query or sort: the list starts again from the top.
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
    setScrollTop(0);
    void fetchSlice(0, EXTRA_ROWS * 2, key);
  }, [queryKey]);

  // Changed data: the rows in view are asked again where they are.
  useEffect(() => {
    if (!loaded) return;
    const slice = sliceFor(range, Math.max(count, range.end), EXTRA_ROWS);
    void fetchSlice(slice.offset, Math.max(slice.limit, EXTRA_ROWS * 2), key);
  }, [revision]);

  // Scrolled past what is loaded: the rows now in view.
  useEffect(() => {
    if (!view || loaded?.key !== key) return;
    if (covers(view.offset, view.rows.length, range)) return;
    const slice = sliceFor(range, count, EXTRA_ROWS);
    void fetchSlice(slice.offset, slice.limit, key);
  }, [range.start, range.end, loaded]);

  // Labels asked for printing are drawn off screen, then handed to the print dialog.
  useLayoutEffect(() => {
    if (!labels || !printBox.current) return;
    printElement(printBox.current);
    setLabels(null);
  }, [labels]);

  const history = isBuilt('history') ? (seed: string) => app.navigate('history', { seed }) : null;

  const remove = (row: ProductRow) => {
    if (block()) return;
    confirmDialog(
      msg('products.deleteConfirm', { n: row.name }),
      async () => {
        const r = await call<{ message: string }>('products.delete', { id: row.id });
        if (!r.ok) {
          toast(r.error, 'error');
          return;
        }
        toast(r.message, 'success');
        onDeleted(row.id);
      },
      msg('products.deleteYes'),
    );
  };

  const importFile = async (file: File | undefined) => {
    if (!file || block() || !guard.current()) return;
    let data: string;
    try {
      data = bytesToBase64(new Uint8Array(await file.arrayBuffer()));
    } catch {
      toast(msg('common.error'), 'error');
      return;
    }
    // The core checks a part of the file per call and answers how far it is; the last
    // call writes the products and brings the message.
    type Step = { finished: boolean; message?: string; job?: string; done?: number; total?: number; progressText?: string };
    let r = await call<Step>('products.import', { data });
    while (r.ok && !r.finished) {
      setImporting({ done: r.done ?? 0, total: r.total ?? 0, text: r.progressText ?? '' });
      r = await call<Step>('products.importStep', { job: r.job });
    }
    setImporting(null);
    toast(r.ok ? r.message ?? '' : r.error, r.ok ? 'success' : 'error');
  };

  const exportFile = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>('products.export', { q, sort: sortKey });
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    if (downloadText(r.fileName, r.text)) toast(r.message, 'success');
    else toast(msg('common.error'), 'error');
  };

  const printLabels = async () => {
    const r = await call<{ labels: ShelfLabelModel[] }>('products.labels', { q, sort: sortKey });
    if (!r.ok) toast(r.error, 'error');
    else if (r.labels.length > 0) setLabels(r.labels);
  };

  const rows: { index: number; row: ProductRow | null }[] = [];
  for (let i = range.start; i < range.end; i++) {
    const at = view ? i - view.offset : -1;
    rows.push({ index: i, row: view && at >= 0 && at < view.rows.length ? view.rows[at] : null });
  }

  return (
    <section class="card products-list">
      <div class="products-list-head">
        <h3 class="products-title">
          {msg('products.listTitle')} <span class="badge">{view?.countText ?? ''}</span>
        </h3>
        {canEdit && (
          <div class="products-list-tools">
            <button type="button" class="btn" disabled={importing !== null} onClick={() => fileInput.current?.click()}>
              {msg('products.importBtn')}
            </button>
            <button type="button" class="btn" onClick={() => void exportFile()}>
              {msg('common.excel')}
            </button>
            <button type="button" class="btn" onClick={() => void printLabels()}>
              <Icon name="print" size={16} />
              {msg('products.printLabels')}
            </button>
            <input
              ref={fileInput}
              type="file"
              accept=".csv,text/csv"
              hidden
              onChange={(e) => {
                const file = e.currentTarget.files?.[0];
                e.currentTarget.value = '';
                void importFile(file);
              }}
            />
          </div>
        )}
      </div>
      {importing && (
        <div class="products-import" role="status">
          <progress max={importing.total} value={importing.done} aria-label={importing.text} />
          <span>{importing.text}</span>
        </div>
      )}
      <div class="products-filters">
        <div class="products-search">
          <Icon name="search" size={16} />
          <input class="field" type="search" value={q} placeholder={msg('products.searchPh')} aria-label={msg('products.searchPh')} onInput={(e) => setQ(e.currentTarget.value)} />
          {q && (
            <button type="button" class="btn icon-btn" title={msg('common.clear')} aria-label={msg('common.clear')} onClick={() => setQ('')}>
              <Icon name="close" size={14} />
            </button>
          )}
        </div>
        <SortChoice value={sortKey} onChange={setSort} />
        <label class="products-check">
          <input type="checkbox" checked={compactOwn === true} onChange={(e) => setCompact(e.currentTarget.checked)} />
          {msg('products.compact')}
        </label>
      </div>

      {view && view.total === 0 && (
        <div class="products-empty">
          <Icon name="box" size={32} />
          <p class="products-empty-title">{msg('products.emptyTitle')}</p>
          <p class="muted">{msg('products.emptyHint')}</p>
        </div>
      )}
      {view && view.total > 0 && view.count === 0 && (
        <div class="products-empty">
          <p class="products-empty-title">{msg('common.empty')}</p>
          <p class="muted">{msg('products.emptySearchHint')}</p>
        </div>
      )}
      {count > 0 && (
        <div class="products-scroller" ref={scroller} style={{ height: `${viewHeight}px` }} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
          <div class="products-rows" style={{ height: `${count * rowHeight}px` }}>
            {rows.map(({ index, row }) => (
              <div key={row?.id ?? `slot-${index}`} class={`product-slot${compact ? ' is-compact' : ''}`} style={{ top: `${index * rowHeight}px`, height: `${rowHeight}px` }}>
                {row ? (
                  <Row
                    row={row}
                    compact={compact}
                    canEdit={canEdit}
                    onEdit={() => onEdit(row.id)}
                    onLabel={() => onLabel(row.id)}
                    onDelete={() => remove(row)}
                    onHistory={history ? () => history(row.name) : null}
                    onOpen={() => openProductDrawer(row.id, history ?? undefined)}
                  />
                ) : (
                  <div class="product-row is-loading" aria-busy="true" />
                )}
              </div>
            ))}
          </div>
        </div>
      )}
      {labels && (
        <div class="print-only" ref={printBox}>
          {labels.map((l) => (
            <ShelfLabel key={l.id} label={l} />
          ))}
        </div>
      )}
    </section>
  );
}
