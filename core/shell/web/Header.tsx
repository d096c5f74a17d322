// The page header: menu button (narrow screens), page title and subtitle, the search
// button that opens the palette, and the clock the core writes every second.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { pageInfo } from '../../../web/src/app/pages';
import { openPalette } from '../../../web/src/app/palette';
import { Icon } from '../../../web/src/ui/icons';

// Today's date and the time in the current calendar and digits, from the core.
function useClockText(): string {
  const [text, setText] = useState('');
  useEffect(() => {
    let live = true;
    const tick = () =>
      call<{ text: string }>('shell.clock').then((r) => {
        if (live && r.ok) setText(r.text);
      });
    void tick();
    const timer = window.setInterval(() => void tick(), 1000);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, []);
  return text;
}

export function Header({ narrow, onMenu }: { narrow: boolean; onMenu: () => void }) {
  const app = useApp();
  const info = pageInfo(app.page);
  const clock = useClockText();
  return (
    <header class="shell-header">
      {narrow && (
        <button type="button" class="header-icon-btn" aria-label={app.msg('mob.navMoreTip')} onClick={onMenu}>
          <Icon name="menu" size={20} />
        </button>
      )}
      <div class="header-titles">
        <h1 class="header-title">{app.msg(info.labelKey)}</h1>
        <p class="header-subtitle">{app.msg(info.subtitleKey)}</p>
      </div>
      <button type="button" class="header-search" onClick={() => openPalette()}>
        <Icon name="search" size={17} />
        {!narrow && <span class="header-search-text">{app.msg('app.search')}</span>}
        {!narrow && <kbd class="header-kbd ltr">Ctrl+K</kbd>}
      </button>
      {clock && (
        <time class="header-clock" title={app.msg('app.today')}>
          {clock}
        </time>
      )}
    </header>
  );
}
