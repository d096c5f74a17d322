// The home dashboard: the greeting with today's date, quick links to the main pages, and
// the cards the modules feed. Which cards exist, their order, visibility and content all
// come from the core (home.view); a card is drawn only when its module made it available
// and a view for it is listed in CARD_VIEWS.
import type { ComponentType } from 'preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { onCoreEvent, onDataChange } from '../../../web/src/events';
import { pageInfo, type PageKey } from '../../../web/src/app/pages';
import type { NavParams } from '../../../web/src/app/navigation';
import { isBuilt } from '../../../web/src/app/screens';
import { BottomSheet } from '../../../web/src/ui/BottomSheet';
import { HintBanner } from '../../../web/src/ui/HintBanner';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import './home.css';

interface HomeCard {
  key: string;
  label: string;
  visible: boolean;
  available: boolean;
  data?: unknown;
}

interface HomeView {
  greetingKey: string;
  greeting: string;
  dateLong: string;
  cards: HomeCard[];
}

// What a module's card sends, ready to draw: tiles of figures, or a list (its first rows,
// the whole list's count and an empty state), and links to pages. Every text comes in
// the language's digits from the core.
interface CardGo {
  page: PageKey;
  label?: string;
  product?: string;
  person?: string;
  tab?: string;
}
interface CardData {
  title?: string;
  tiles?: { label: string; value: string; tone?: string }[];
  rows?: {
    label: string;
    sub?: string;
    value?: string;
    tag?: { text: string; tone: string };
    badge?: { text: string; tone: string };
    go?: CardGo;
  }[];
  count?: number;
  countText?: string;
  empty?: { title: string; hint: string };
  link?: CardGo;
  // The notices card: records every reminder shown as sent today.
  dismiss?: { label: string };
}

function paramsOf(go: CardGo): NavParams {
  if (go.product) return { product: go.product };
  if (go.person) return { tab: 'persons', person: go.person };
  if (go.tab) return { tab: go.tab };
  return {};
}

function GoButton({ go }: { go: CardGo }) {
  const app = useApp();
  if (!isBuilt(go.page) || app.isHidden(go.page)) return null;
  return (
    <button type="button" class="btn home-card-go" onClick={() => app.navigate(go.page, paramsOf(go))}>
      {go.label ?? app.msg(pageInfo(go.page).labelKey)}
    </button>
  );
}

function ModuleCard({ data, label }: { data: unknown; label: string }) {
  const app = useApp();
  const d = (data ?? {}) as CardData;
  const list = d.rows !== undefined;
  return (
    <>
      <header class="home-card-head">
        <h2>{d.title ?? label}</h2>
        {list && d.countText !== undefined && (
          <span class={`home-count${(d.count ?? 0) > 0 ? ' is-warn' : ''}`}>{d.countText}</span>
        )}
      </header>
      {d.tiles && (
        <div class="home-tiles">
          {d.tiles.map((t) => (
            <div key={t.label} class={`home-tile${t.tone ? ` is-${t.tone}` : ''}`}>
              <span class="home-tile-label">{t.label}</span>
              <span class="home-tile-value">{t.value}</span>
            </div>
          ))}
        </div>
      )}
      {list &&
        (d.rows!.length === 0 ? (
          d.empty && (
            <div class="home-card-empty">
              <strong>{d.empty.title}</strong>
              <span>{d.empty.hint}</span>
            </div>
          )
        ) : (
          <ul class="home-rows">
            {d.rows!.map((r, i) => {
              const open =
                r.go && (r.go.product || r.go.person || (r.go.tab && !r.go.label)) && isBuilt(r.go.page) && !app.isHidden(r.go.page);
              const text = (
                <>
                  {r.tag && <span class={`home-day is-${r.tag.tone}`}>{r.tag.text}</span>}
                  <span class="home-row-main">
                    <span class="home-row-label">{r.label}</span>
                    {r.sub && <span class="home-row-sub">{r.sub}</span>}
                  </span>
                  {r.value && <span class="home-row-value">{r.value}</span>}
                  {r.badge && <span class={`home-day is-${r.badge.tone}`}>{r.badge.text}</span>}
                </>
              );
              return (
                <li key={i} class="home-row">
                  {open ? (
                    <button type="button" class="home-row-open" onClick={() => app.navigate(r.go!.page, paramsOf(r.go!))}>
                      {text}
                    </button>
                  ) : (
                    <div class="home-row-open">{text}</div>
                  )}
                  {r.go && !open && r.go.label && <GoButton go={r.go} />}
                </li>
              );
            })}
          </ul>
        ))}
      {(d.link || d.dismiss) && (
        <div class="home-card-actions">
          {d.link && <GoButton go={d.link} />}
          {d.dismiss && (
            <button
              type="button"
              class="btn home-card-go"
              onClick={() =>
                void call('reminders.dismissShown').then((r) => {
                  if (!r.ok) toast(r.error, 'error');
                })
              }
            >
              {d.dismiss.label}
            </button>
          )}
        </div>
      )}
    </>
  );
}

// The drawing of each card, by key: the cards the modules feed in the shape above.
const MODULE_CARDS = ['stats', 'today', 'notif', 'rems', 'settle', 'birth', 'lows'];
const CARD_VIEWS: Partial<Record<string, ComponentType<{ data: unknown; label: string }>>> = Object.fromEntries(
  MODULE_CARDS.map((k) => [k, ModuleCard]),
);

const QUICK: PageKey[] = ['inventory', 'products', 'history'];

export function HomePage() {
  const app = useApp();
  const [view, setView] = useState<HomeView | null>(null);
  const [customizing, setCustomizing] = useState(false);

  const load = useCallback(async () => {
    const r = await call<HomeView>('home.view');
    if (r.ok) setView(r);
  }, []);

  useEffect(() => {
    void load();
    // Data changes and order or visibility changes made elsewhere re-read the view.
    const offState = onDataChange(() => void load());
    const offPref = onCoreEvent('pref', (d) => {
      const key = (d as { key?: string } | null)?.key;
      if (key === 'veldo:ui:homeOrder' || key === 'veldo:ui:homeCfg') void load();
    });
    return () => {
      offState();
      offPref();
    };
  }, [load]);

  const change = async (op: string, body: Record<string, unknown>) => {
    const r = await call<HomeView>(op, body);
    if (r.ok) setView(r);
    else toast(r.error, 'error');
  };

  const quick = QUICK.filter((p) => isBuilt(p) && !app.isHidden(p));
  const available = (view?.cards ?? []).filter((c) => c.available && CARD_VIEWS[c.key]);
  const shown = available.filter((c) => c.visible);

  return (
    <div class="home">
      <section class="home-hero">
        <div class="home-hero-text">
          <p class="home-date">
            <Icon name="calendar" size={16} />
            <span>{view?.dateLong ?? '\u00a0'}</span>
          </p>
          <h1 class="home-greeting">{view?.greeting ?? '\u00a0'}</h1>
        </div>
        <div class="home-hero-actions">
          {quick.map((p) => (
            <button key={p} type="button" class="btn home-quick" onClick={() => app.navigate(p)}>
              <Icon name={pageInfo(p).icon} size={18} />
              {app.msg(pageInfo(p).labelKey)}
            </button>
          ))}
          <button type="button" class="btn home-customize" onClick={() => setCustomizing(true)}>
            <Icon name="more" size={18} />
            {app.msg('home.customize')}
          </button>
        </div>
      </section>

      <HintBanner id="home" text={app.msg('hints.home')} />

      {shown.length > 0 ? (
        <div class="home-cards">
          {shown.map((c) => {
            const View = CARD_VIEWS[c.key]!;
            return (
              <section key={c.key} class={`card home-card home-card-${c.key}`}>
                <View data={c.data} label={c.label} />
              </section>
            );
          })}
        </div>
      ) : (
        view && (
          <section class="home-empty">
            <div class="home-empty-art" aria-hidden="true">
              <span>
                <Icon name="box" size={22} />
              </span>
              <span>
                <Icon name="coins" size={22} />
              </span>
              <span>
                <Icon name="calendar" size={22} />
              </span>
            </div>
            <h2>{app.msg('home.emptyTitle')}</h2>
            <p>{app.msg('home.emptyHint')}</p>
          </section>
        )
      )}

      <BottomSheet open={customizing} onClose={() => setCustomizing(false)} title={app.msg('home.customizeTitle')}>
        {available.length === 0 ? (
          <p class="home-custom-empty">{app.msg('home.customizeEmpty')}</p>
        ) : (
          <ul class="home-custom-list">
            {available.map((c, i) => (
              <li key={c.key}>
                <label class="home-custom-show">
                  <input
                    type="checkbox"
                    checked={c.visible}
                    aria-label={app.msg('home.showCard')}
                    onChange={(e) =>
                      void change('home.setVisible', { key: c.key, visible: (e.target as HTMLInputElement).checked })
                    }
                  />
                  <span>{c.label}</span>
                </label>
                <button
                  type="button"
                  class="btn home-custom-move"
                  disabled={i === 0}
                  aria-label={app.msg('home.moveUp')}
                  title={app.msg('home.moveUp')}
                  onClick={() => void change('home.move', { key: c.key, dir: -1 })}
                >
                  <span aria-hidden="true">↑</span>
                </button>
                <button
                  type="button"
                  class="btn home-custom-move"
                  disabled={i === available.length - 1}
                  aria-label={app.msg('home.moveDown')}
                  title={app.msg('home.moveDown')}
                  onClick={() => void change('home.move', { key: c.key, dir: 1 })}
                >
                  <span aria-hidden="true">↓</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </BottomSheet>
    </div>
  );
}
