// The bottom bar of narrow screens: the visible pages marked for it, and "more" for the
// full menu. Badges above 99 show 99.
import { useApp } from '../../../web/src/app/context';
import type { PageInfo } from '../../../web/src/app/pages';
import { Icon } from '../../../web/src/ui/icons';
import { CountBadge, type Badges } from './SideMenu';

export function BottomBar({ pages, badges, onMore }: { pages: PageInfo[]; badges: Badges; onMore: () => void }) {
  const app = useApp();
  return (
    <nav class="bottom-bar">
      {pages
        .filter((p) => p.bottomBar)
        .map((p) => (
          <button
            key={p.key}
            type="button"
            class={`bottom-item${app.page === p.key ? ' is-current' : ''}`}
            aria-current={app.page === p.key ? 'page' : undefined}
            onClick={() => app.navigate(p.key)}
          >
            <span class="bottom-icon">
              <Icon name={p.icon} size={21} />
              <CountBadge badge={badges[p.key]} short />
            </span>
            <span class="bottom-label">{app.msg(p.labelKey)}</span>
          </button>
        ))}
      <button type="button" class="bottom-item" title={app.msg('mob.navMoreTip')} onClick={onMore}>
        <span class="bottom-icon">
          <Icon name="more" size={21} />
        </span>
        <span class="bottom-label">{app.msg('mob.navMore')}</span>
      </button>
    </nav>
  );
}
