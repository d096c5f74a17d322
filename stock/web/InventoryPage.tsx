// The Inventory page, behind the `inventory` section lock: the hint, six figure tiles,
// and the tabs (stock in/out, the stock list). It answers the shell's requests once: a
// tab to open, a form to focus (F2 / F3) and a dispatch draft to fill in. Everything is
// re-read when the core reports a change in the stores the page shows (an undo included).
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp, useNavRequest } from '../../web/src/app/context';
import { isBuilt } from '../../web/src/app/screens';
import { HintBanner } from '../../web/src/ui/HintBanner';
import { toast } from '../../web/src/ui/toast';
import { useDataRevision } from '../../web/src/useOpView';
import { SectionGate } from '../../core/locks/web/SectionGate';
import { EntryTab, IN_PRODUCT_ID, OUT_PRODUCT_ID, emptyAsk, viewBody, type ExitDraft, type InvView, type ViewAsk } from './EntryTab';
import { closeProductDrawer, openProductDrawer } from './ProductDrawer';
import { StockListTab } from './StockListTab';
import './products.css';
import './inventory.css';

// The product choice is focused a moment after the page opens, once it is drawn.
const FOCUS_DELAY_MS = 60;

const TABS = [
  { key: 'entry', labelKey: 'tabs.invEntry' },
  { key: 'stock', labelKey: 'tabs.invStock' },
] as const;
type TabKey = (typeof TABS)[number]['key'];

function Tiles({ view }: { view: InvView }) {
  const { msg } = useApp();
  const t = view.tiles;
  const tiles: { key: string; label: string; value: string; danger?: boolean }[] = [
    { key: 'products', label: msg('inventory.statsProducts'), value: t.productsText },
    { key: 'total', label: msg('inventory.statsTotal'), value: t.totalStockText },
    ...(t.valueText !== undefined ? [{ key: 'value', label: msg('inventory.stockValue'), value: t.valueText }] : []),
    { key: 'in', label: msg('inventory.statsInToday'), value: t.todayInText },
    { key: 'out', label: msg('inventory.statsOutToday'), value: t.todayOutText },
    { key: 'low', label: msg('inventory.statsLow'), value: t.lowText, danger: t.low > 0 },
  ];
  return (
    <div class="inv-tiles">
      {tiles.map((tile) => (
        <div key={tile.key} class={`inv-tile${tile.danger ? ' is-danger' : ''}`} data-tile={tile.key}>
          <span class="inv-tile-label">{tile.label}</span>
          <span class="inv-tile-value">{tile.value}</span>
        </div>
      ))}
    </div>
  );
}

// The stores behind the tiles, the forms' choices and the stock list. A saved entry or
// sale is re-read from the event its commit raises, not from the form's reply as well.
const INVENTORY_READS = { stores: ['products', 'transactions', 'accounts', 'persons', 'lists', 'service_sales'] };

function InventoryScreen() {
  const app = useApp();
  const historyLink = () => (isBuilt('history') ? (seed: string) => app.navigate('history', { seed }) : undefined);
  const { msg } = app;
  const isTabKey = (key?: string): key is TabKey => TABS.some((t) => t.key === key);
  // What the page is asked for, when it opens and while it is open: a tab, the entry
  // form to focus (F2 / F3: the entry tab, then the form's product), a dispatch to repeat.
  const opened = useNavRequest('inventory', (params) => {
    if (isTabKey(params.tab)) setTab(params.tab);
    if (params.focus) {
      setTab('entry');
      setFocusAsk(params.focus);
    }
    if (params.draft && typeof params.draft === 'object') {
      setTab('entry');
      setDraft({ ...(params.draft as ExitDraft) });
    }
    // A product (a home card's row, a palette result) opens its drawer, pointing out the
    // sale asked for.
    if (params.product) openProductDrawer(params.product, historyLink(), params.sale);
  });
  const [tab, setTab] = useState<TabKey>(() => {
    const wanted = opened?.tab;
    return isTabKey(wanted) ? wanted : 'entry';
  });
  const [view, setView] = useState<InvView | null>(null);
  // What the forms ask of the view (their searches, windows and picks); a change that
  // asks nothing new keeps the same object, so it reads nothing again.
  const [ask, setAskState] = useState<ViewAsk>(emptyAsk);
  const setAsk = (change: Partial<ViewAsk>) =>
    setAskState((old) => ((Object.keys(change) as (keyof ViewAsk)[]).some((k) => change[k] !== old[k]) ? { ...old, ...change } : old));
  const asked = useRef(0);
  const revision = useDataRevision(INVENTORY_READS);
  const [draft, setDraft] = useState<ExitDraft | null>(null);
  const [focusAsk, setFocusAsk] = useState<'in' | 'out' | null>(null);

  useEffect(() => closeProductDrawer, []);

  // Late answers of an older ask are dropped.
  useEffect(() => {
    const n = ++asked.current;
    void call<InvView>('inventory.view', viewBody(ask)).then((r) => {
      if (n !== asked.current) return;
      if (r.ok) setView(r);
      else toast(r.error, 'error');
    });
  }, [revision, ask]);

  useEffect(() => {
    if (!focusAsk || !view) return;
    const timer = setTimeout(() => {
      document.getElementById(focusAsk === 'in' ? IN_PRODUCT_ID : OUT_PRODUCT_ID)?.focus();
      setFocusAsk(null);
    }, FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [focusAsk, view, tab]);

  const history = historyLink();

  return (
    <div class="inv-page">
      <HintBanner id="inventory" text={msg('hints.inventory')} />
      {view && <Tiles view={view} />}
      <div class="acc-tabs inv-tabs no-print" role="tablist">
        {TABS.map((t) => (
          <button type="button" role="tab" key={t.key} aria-selected={t.key === tab} class={`btn${t.key === tab ? ' btn-primary' : ''}`} onClick={() => setTab(t.key)}>
            {msg(t.labelKey)}
          </button>
        ))}
      </div>
      {tab === 'entry' && view && <EntryTab view={view} ask={ask} setAsk={setAsk} draft={draft} onSaved={() => {}} />}
      {tab === 'stock' && <StockListTab revision={revision} onOpen={(id) => openProductDrawer(id, history)} />}
    </div>
  );
}

export function InventoryPage() {
  return (
    <SectionGate section="inventory">
      <InventoryScreen />
    </SectionGate>
  );
}
