// The side menu: the visible pages in menu order with their Alt shortcut and red count
// badge, collapsible to icons; its footer shows the connection state, the version and,
// when an app PIN exists, the lock button. In seller mode the pages sellers may not see
// carry the seller badge, and a button leads to Settings to leave seller mode.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { onDataChange } from '../../../web/src/events';
import { useApp } from '../../../web/src/app/context';
import type { PageInfo, PageKey } from '../../../web/src/app/pages';
import { usePref } from '../../../web/src/usePref';
import { Icon } from '../../../web/src/ui/icons';
import { menuHint } from './shortcuts';
import { lockNow, useLockInfo } from '../../locks/web/lockState';
import { isSeller } from '../../locks/web/roles';
import '../../locks/web/locks.css';

// The pages that show the seller lock view in seller mode.
const SELLER_LOCKED: PageKey[] = ['accounting', 'settings'];

// Count badges as the core computed them: the count and its text in local digits, in
// full and cut at 99 for the bottom bar.
export interface Badge {
  count: number;
  text: string;
  short: string;
}
export type Badges = Partial<Record<PageKey, Badge>>;

// Asks the core for the badges at start and whenever the data changes.
export function useBadges(): Badges {
  const [badges, setBadges] = useState<Badges>({});
  useEffect(() => {
    let live = true;
    const load = () =>
      call<{ badges: Badges }>('shell.badges').then((r) => {
        if (live && r.ok) setBadges(r.badges);
      });
    void load();
    const off = onDataChange(() => void load());
    return () => {
      live = false;
      off();
    };
  }, []);
  return badges;
}

export function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener('online', update);
    window.addEventListener('offline', update);
    return () => {
      window.removeEventListener('online', update);
      window.removeEventListener('offline', update);
    };
  }, []);
  return online;
}

export function CountBadge({ badge, short }: { badge?: Badge; short?: boolean }) {
  if (!badge || badge.count <= 0) return null;
  return <span class="shell-count">{short ? badge.short : badge.text}</span>;
}

interface Props {
  pages: PageInfo[];
  badges: Badges;
  inDrawer?: boolean; // inside the narrow-screen drawer: never collapsed
}

export function SideMenu({ pages, badges, inDrawer }: Props) {
  const app = useApp();
  const [collapsedPref, setCollapsed] = usePref('veldo:ui:menuCollapsed', false);
  const collapsed = !inDrawer && collapsedPref === true;
  const online = useOnline();
  // The version in local digits, as the core writes it (settings.get; app.boot would lock
  // the program again when an app PIN exists).
  const version = app.view.versionText;
  const { hasPin } = useLockInfo();
  const seller = isSeller();

  return (
    <nav class={`side-menu${collapsed ? ' is-collapsed' : ''}${inDrawer ? ' in-drawer' : ''}`}>
      <div class="side-brand">
        <span class="side-logo" aria-hidden="true">
          V
        </span>
        {!collapsed && <span class="side-name">{app.msg('app.title')}</span>}
        {!inDrawer && (
          <button
            type="button"
            class="side-toggle"
            title={app.msg(collapsed ? 'common.expand' : 'common.collapse')}
            aria-label={app.msg(collapsed ? 'common.expand' : 'common.collapse')}
            onClick={() => setCollapsed(!collapsed)}
          >
            <Icon name={collapsed ? 'chevron-end' : 'chevron-start'} />
          </button>
        )}
      </div>
      <ul class="side-items">
        {pages.map((p, i) => {
          const label = app.msg(p.labelKey);
          const current = app.page === p.key;
          return (
            <li key={p.key}>
              <button
                type="button"
                class={`side-item${current ? ' is-current' : ''}`}
                aria-current={current ? 'page' : undefined}
                title={collapsed ? `${label} (${menuHint(i)})` : undefined}
                onClick={() => app.navigate(p.key)}
              >
                <span class="side-icon">
                  <Icon name={p.icon} size={19} />
                  {collapsed && <CountBadge badge={badges[p.key]} short />}
                </span>
                {!collapsed && <span class="side-label">{label}</span>}
                {!collapsed && seller && SELLER_LOCKED.includes(p.key) && (
                  <span class="badge badge-warning side-seller">{app.msg('role.badge')}</span>
                )}
                {!collapsed && <CountBadge badge={badges[p.key]} />}
                {!collapsed && !inDrawer && <kbd class="side-hint ltr">{menuHint(i)}</kbd>}
              </button>
            </li>
          );
        })}
      </ul>
      <div class="side-footer">
        <span class={`side-conn ${online ? 'is-online' : 'is-offline'}`} title={app.msg(online ? 'conn.online' : 'conn.offline')}>
          <Icon name={online ? 'online' : 'offline'} size={16} />
          {!collapsed && <span>{app.msg(online ? 'conn.online' : 'conn.offline')}</span>}
        </span>
        {!collapsed && version && <span class="side-version ltr">v{version}</span>}
        {seller && (
          <button type="button" class="side-lock" title={app.msg('role.exit')} onClick={() => app.navigate('settings', { tab: 'security' })}>
            <Icon name="user" size={15} />
            {!collapsed && <span>{app.msg('role.exit')}</span>}
          </button>
        )}
        {hasPin && (
          <button type="button" class="side-lock" title={app.msg('pin.lockBtn')} aria-label={app.msg('pin.lockBtn')} onClick={() => void lockNow()}>
            <Icon name="lock" size={15} />
            {!collapsed && <span>{app.msg('pin.lockBtn')}</span>}
          </button>
        )}
      </div>
    </nav>
  );
}
