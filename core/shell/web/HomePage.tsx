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

// The drawing of each card, by key; a module adds its card's view here when it lands.
const CARD_VIEWS: Partial<Record<string, ComponentType<{ data: unknown }>>> = {};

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
                <View data={c.data} />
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
