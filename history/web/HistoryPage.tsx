// The History page: the hint and four tabs (the transactions, the outflows, the charts
// and the team's deleted records). It takes the shell's requests: a search text that
// fills the transactions' text filter once, and a tab to open, also while it is open.
import { useEffect, useState } from 'preact/hooks';
import { useApp, useNavRequest } from '../../web/src/app/context';
import { HintBanner } from '../../web/src/ui/HintBanner';
import { ChartsTab } from './ChartsTab';
import { DeletedTab } from './DeletedTab';
import { HistoryListTab } from './HistoryListTab';
import { OutflowsTab } from './OutflowsTab';
import '../../stock/web/products.css';
import '../../stock/web/inventory.css';
import './history.css';

const TABS = [
  { key: 'list', labelKey: 'tabs.histList' },
  { key: 'outs', labelKey: 'archive.title' },
  { key: 'charts', labelKey: 'tabs.histCharts' },
  { key: 'deleted', labelKey: 'histDeleted.title' },
] as const;
type TabKey = (typeof TABS)[number]['key'];

const isTabKey = (key?: string): key is TabKey => TABS.some((t) => t.key === key);

export function HistoryPage() {
  const { msg } = useApp();
  // A handed-over search is a new request each time, so the list takes it even when the
  // same text comes twice. The request the page opened with is its first state (so the
  // list never shows unfiltered first), and is not taken a second time.
  const opened = useNavRequest('history', (params) => {
    if (params === opened) return;
    if (isTabKey(params.tab)) setTab(params.tab);
    if (typeof params.seed === 'string') {
      setTab('list');
      setSeed((old) => ({ text: params.seed ?? '', n: (old?.n ?? 0) + 1 }));
    }
  });
  const [seed, setSeed] = useState<{ text: string; n: number } | null>(() => (typeof opened?.seed === 'string' ? { text: opened.seed, n: 1 } : null));
  const [tab, setTab] = useState<TabKey>(() => (typeof opened?.seed === 'string' ? 'list' : isTabKey(opened?.tab) ? opened.tab : 'list'));
  const [listSeen, setListSeen] = useState(false);
  useEffect(() => {
    if (tab === 'list') setListSeen(true);
  }, [tab]);

  return (
    <div class="hist-page">
      <HintBanner id="history" text={msg('hints.history')} />
      <div class="acc-tabs hist-tabs no-print" role="tablist">
        {TABS.map((t) => (
          <button
            type="button"
            role="tab"
            key={t.key}
            data-tab={t.key}
            aria-selected={t.key === tab}
            class={`btn${t.key === tab ? ' btn-primary' : ''}`}
            onClick={() => setTab(t.key)}
          >
            {msg(t.labelKey)}
          </button>
        ))}
      </div>
      {/* The transactions stay mounted once seen, so their filters survive a look at
          another tab. */}
      {(tab === 'list' || listSeen) && (
        <div hidden={tab !== 'list'}>
          <HistoryListTab seed={seed} />
        </div>
      )}
      {tab === 'outs' && <OutflowsTab />}
      {tab === 'charts' && <ChartsTab />}
      {tab === 'deleted' && <DeletedTab />}
    </div>
  );
}
