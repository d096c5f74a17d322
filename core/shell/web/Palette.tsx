// The command palette: one search field over pages, sections, the workspace's records and
// a few actions. Matching is the core's (palette.search matches the labels the page sends
// and searches the records itself); the page only arranges the groups and runs the entry.
import { Fragment } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp, type AppContextValue } from '../../../web/src/app/context';
import { PAGES, type PageKey } from '../../../web/src/app/pages';
import { isBuilt } from '../../../web/src/app/screens';
import { invoiceOpener } from '../../../web/src/app/slots';
import { Icon } from '../../../web/src/ui/icons';
import { moduleAction } from './shortcuts';
import { isLocked } from '../../locks/web/lockState';
import './palette.css';

interface Entry {
  id: string;
  group: string;
  label: string;
  hint: string;
  icon: string;
  run: () => void;
  fillOnly?: boolean; // a recent query: choosing it only fills the field
  second?: { label: string; run: () => void }; // a second button on the row (a sale's invoice)
}

interface FoundRecord {
  id: string;
  kind: 'product' | 'person' | 'txn';
  label: string;
  hint: string;
  seed: string;
  product?: string; // a record: the product whose drawer shows it
  sale?: string;
  canInvoice?: boolean; // a priced movement whose invoice the user may see
}

interface Candidate {
  id: string;
  text: string;
  entry: Omit<Entry, 'id'>;
}

const SECTIONS_MAX = 8;

// Tabs that can be opened from the palette, by page; a page's tabs are offered only once
// the page itself is built.
const SECTION_TABS: { page: PageKey; tab: string; labelKey: string }[] = [
  { page: 'settings', tab: 'general', labelKey: 'settings.tabs.general' },
  { page: 'settings', tab: 'backup', labelKey: 'settings.tabs.backup' },
  { page: 'settings', tab: 'security', labelKey: 'settings.tabs.security' },
  { page: 'settings', tab: 'help', labelKey: 'settings.tabs.help' },
  { page: 'accounting', tab: 'persons', labelKey: 'accounting.tabsPersons' },
  { page: 'accounting', tab: 'accounts', labelKey: 'accounting.tabsAccounts' },
  { page: 'accounting', tab: 'expenses', labelKey: 'accounting.tabsExpenses' },
  { page: 'accounting', tab: 'cheques', labelKey: 'accounting.tabsCheques' },
  { page: 'accounting', tab: 'installs', labelKey: 'accounting.tabsInstalls' },
  { page: 'inventory', tab: 'entry', labelKey: 'tabs.invEntry' },
  { page: 'inventory', tab: 'stock', labelKey: 'tabs.invStock' },
  { page: 'history', tab: 'list', labelKey: 'tabs.histList' },
  { page: 'history', tab: 'outs', labelKey: 'archive.title' },
  { page: 'history', tab: 'charts', labelKey: 'tabs.histCharts' },
  { page: 'history', tab: 'deleted', labelKey: 'histDeleted.title' },
];

const SECTION_ICONS: Partial<Record<PageKey, string>> = { accounting: 'coins', inventory: 'warehouse', history: 'history' };

const RECORD_ICONS: Record<FoundRecord['kind'], string> = { product: 'box', person: 'user', txn: 'history' };

function reachable(app: AppContextValue, page: PageKey) {
  return isBuilt(page) && !app.isHidden(page);
}

// Pages, sections and actions the user could reach now, with the text each is matched by.
function candidates(app: AppContextValue, withSections: boolean) {
  const pages: Candidate[] = PAGES.filter((p) => p.key !== 'team' && reachable(app, p.key)).map((p) => ({
    id: `page:${p.key}`,
    text: app.msg(p.labelKey),
    entry: {
      group: app.msg('palette.pages'),
      label: app.msg(p.labelKey),
      hint: app.msg('palette.go'),
      icon: p.icon,
      run: () => app.navigate(p.key),
    },
  }));
  const sections: Candidate[] = withSections
    ? SECTION_TABS.filter((s) => reachable(app, s.page)).map((s) => ({
        id: `section:${s.page}:${s.tab}`,
        text: app.msg(s.labelKey),
        entry: {
          group: app.msg('palette.sections'),
          label: app.msg(s.labelKey),
          hint: app.msg(`menu.${s.page}`),
          icon: SECTION_ICONS[s.page] ?? 'gear',
          run: () => app.navigate(s.page, { tab: s.tab }),
        },
      }))
    : [];
  const toLight = app.view.effectiveTheme === 'dark';
  const label = app.msg(toLight ? 'palette.themeToLight' : 'palette.themeToDark');
  const actions: Candidate[] = [
    {
      id: 'action:theme',
      text: label,
      entry: {
        group: app.msg('palette.actions'),
        label,
        hint: app.msg('palette.appearance'),
        icon: toLight ? 'sun' : 'moon',
        run: () => app.setTheme(toLight ? 'light' : 'dark'),
      },
    },
  ];
  // Undo, once the undo module has set its action.
  const undo = moduleAction('undo');
  if (undo)
    actions.push({
      id: 'action:undo',
      text: `${app.msg('palette.undoAction')} ${app.msg('undo.undoBtn')}`,
      entry: {
        group: app.msg('palette.actions'),
        label: app.msg('palette.undoAction'),
        hint: app.msg('palette.undoHint'),
        icon: 'history',
        run: undo,
      },
    });
  return { pages, sections, actions };
}

// Each record opens where the page shows it: a product its drawer, a person the parties
// list searched by the name, a sale the history searched by its person (or invoice
// number), or its product's drawer with the sale pointed out while there is no history
// page. A sale also offers its invoice on a second button.
const RECORD_GROUPS: Record<FoundRecord['kind'], string> = {
  product: 'palette.products',
  person: 'palette.persons',
  txn: 'palette.sales',
};

function recordEntry(app: AppContextValue, r: FoundRecord): Entry | null {
  const ownId = r.id.slice(r.id.indexOf(':') + 1);
  const group = app.msg(RECORD_GROUPS[r.kind]);
  if (r.kind === 'txn' && reachable(app, 'history')) {
    const sale = r.sale ?? ownId;
    const open = invoiceOpener;
    return {
      id: r.id,
      group,
      label: r.label,
      hint: r.hint,
      icon: RECORD_ICONS.txn,
      run: () => app.navigate('history', { seed: r.seed }),
      second: r.canInvoice && open ? { label: app.msg('invoice.open'), run: () => open(sale) } : undefined,
    };
  }
  const target: PageKey = r.kind === 'person' ? 'accounting' : 'inventory';
  if (!reachable(app, target)) return null;
  const product = r.kind === 'product' ? ownId : r.product;
  if (r.kind !== 'person' && !product) return null;
  return {
    id: r.id,
    group,
    label: r.label,
    hint: r.hint,
    icon: RECORD_ICONS[r.kind],
    run: () =>
      r.kind === 'person'
        ? app.navigate(target, { tab: 'persons', person: r.seed || r.label })
        : app.navigate(target, r.kind === 'txn' ? { product, sale: r.sale ?? ownId } : { product }),
  };
}

export function Palette({ open: wanted, onClose }: { open: boolean; onClose: () => void }) {
  const app = useApp();
  // Never over a locked program.
  const open = wanted && !isLocked();
  const [input, setInput] = useState('');
  const [selected, setSelected] = useState(0);
  const [recent, setRecent] = useState<string[]>([]);
  const [found, setFound] = useState<{ q: string; matched: string[]; records: FoundRecord[] } | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const asked = useRef(0);
  const q = input.trim();

  // Opening starts fresh: an empty field with the focus in it and the recent queries;
  // before the first paint, so that nothing typed at once is cleared.
  useLayoutEffect(() => {
    if (!open) return;
    setInput('');
    setSelected(0);
    setFound(null);
    field.current?.focus();
    void call<{ recent: string[] }>('palette.recent').then((r) => r.ok && setRecent(r.recent));
  }, [open]);

  const pool = useMemo(() => candidates(app, q !== ''), [app, q]);

  useEffect(() => {
    if (!open) return;
    const all = [...pool.pages, ...pool.sections, ...pool.actions];
    const ticket = ++asked.current;
    void call<{ matched: string[]; records: FoundRecord[] }>('palette.search', {
      q,
      items: all.map((c) => ({ id: c.id, text: c.text })),
    }).then((r) => {
      // Only the answer to the latest query counts.
      if (ticket === asked.current && r.ok) setFound({ q, matched: r.matched, records: r.records });
    });
  }, [open, q, pool]);

  const entries = useMemo<Entry[]>(() => {
    const out: Entry[] = [];
    if (q === '') {
      for (const text of recent)
        out.push({
          id: `recent:${text}`,
          group: app.msg('palette.recent'),
          label: text,
          hint: app.msg('palette.fill'),
          icon: 'search',
          run: () => {},
          fillOnly: true,
        });
    }
    if (!found || found.q !== q) return out;
    const matched = new Set(found.matched);
    const take = (list: Candidate[], max = Infinity) =>
      list
        .filter((c) => matched.has(c.id))
        .slice(0, max)
        .map((c) => ({ id: c.id, ...c.entry }));
    out.push(...take(pool.pages), ...take(pool.sections, SECTIONS_MAX));
    for (const r of found.records) {
      const e = recordEntry(app, r);
      if (e) out.push(e);
    }
    out.push(...take(pool.actions));
    return out;
  }, [q, recent, found, pool, app]);

  useEffect(() => {
    listRef.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [selected]);

  if (!open) return null;

  const runEntry = (entry: Entry | undefined) => {
    if (!entry) return;
    if (entry.fillOnly) {
      setInput(entry.label);
      setSelected(0);
      field.current?.focus();
      return;
    }
    if (q !== '') void call('palette.remember', { q });
    onClose();
    entry.run();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const n = entries.length;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (n > 0) setSelected((s) => (e.key === 'ArrowDown' ? (s + 1) % n : (s - 1 + n) % n));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      runEntry(entries[Math.min(selected, n - 1)]);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  const current = Math.min(selected, entries.length - 1);
  return (
    <div class="palette-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div class="palette" role="dialog" aria-modal="true" aria-label={app.msg('palette.placeholder')}>
        <div class="palette-search">
          <Icon name="search" size={18} />
          <input
            ref={field}
            type="text"
            value={input}
            placeholder={app.msg('palette.placeholder')}
            aria-label={app.msg('palette.placeholder')}
            role="combobox"
            aria-expanded="true"
            aria-controls="palette-list"
            aria-activedescendant={entries[current] ? `palette-item-${current}` : undefined}
            autocomplete="off"
            spellcheck={false}
            onInput={(e) => {
              setInput((e.target as HTMLInputElement).value);
              setSelected(0);
            }}
            onKeyDown={onKeyDown}
          />
          <button type="button" class="palette-close" aria-label={app.msg('common.close')} onClick={onClose}>
            <Icon name="close" size={16} />
          </button>
        </div>
        <div class="palette-list" id="palette-list" role="listbox" ref={listRef}>
          {entries.length === 0 ? (
            found && found.q === q && <p class="palette-nothing">{app.msg('palette.nothing')}</p>
          ) : (
            entries.map((entry, i) => (
              <Fragment key={entry.id}>
                {(i === 0 || entries[i - 1].group !== entry.group) && (
                  <div class="palette-group" role="presentation">
                    {entry.group}
                  </div>
                )}
                <div
                  id={`palette-item-${i}`}
                  role="option"
                  aria-selected={i === current}
                  class={`palette-item${i === current ? ' is-on' : ''}`}
                  onMouseMove={() => i !== selected && setSelected(i)}
                  onClick={() => runEntry(entry)}
                >
                  <span class="palette-icon">
                    <Icon name={entry.icon} size={16} />
                  </span>
                  <span class="palette-label">{entry.label}</span>
                  {entry.hint && <span class="palette-hint">{entry.hint}</span>}
                  {entry.second && (
                    <button
                      type="button"
                      class="palette-second"
                      onClick={(e) => {
                        e.stopPropagation();
                        onClose();
                        entry.second?.run();
                      }}
                    >
                      {entry.second.label}
                    </button>
                  )}
                </div>
              </Fragment>
            ))
          )}
        </div>
        <div class="palette-foot">{app.msg('palette.keys')}</div>
      </div>
    </div>
  );
}
