// The frame around every page: first-run flow and guided tour over the home page, side
// menu (a drawer on narrow screens), header, bottom bar, floating button, keyboard
// shortcuts and the one-instance hosts (toasts, confirmations, palette, keys help).
// While the program is locked only the lock screen is drawn: nothing of the pages is in
// the document, and their keys and timers are gone with them.
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { isBuilt, pageScreens, visiblePages } from '../../../web/src/app/screens';
import { moduleBanners } from '../../../web/src/app/slots';
import { onPaletteRequest, openPalette, togglePalette } from '../../../web/src/app/palette';
import type { PageInfo } from '../../../web/src/app/pages';
import { ToastHost } from '../../../web/src/ui/toast';
import { ConfirmHost } from '../../../web/src/ui/confirm';
import { SuccessHost } from '../../../web/src/ui/success';
import { configureSound, installButtonSounds } from '../../../web/src/ui/sound';
import { FirstRun, type FirstRunState } from './FirstRun';
import { Tour } from './Tour';
import { Palette } from './Palette';
import { SideMenu, useBadges, type Badges } from './SideMenu';
import { Header } from './Header';
import { BottomBar } from './BottomBar';
import { Drawer } from './Drawer';
import { Fab } from './Fab';
import { KeysHelp } from './KeysHelp';
import { ErrorBoundary } from './ErrorBoundary';
import { UpdateBanner } from './UpdateBanner';
import { StorageBanner } from './StorageBanner';
import { CriticalUpdate } from './CriticalUpdate';
import { pageZoom, useAppearance } from './appearance';
import { useNarrow } from '../../../web/src/ui/useNarrow';
import { isTypingTarget, moduleAction, shortcutFor, type ShortcutAction } from './shortcuts';
import { LockScreen } from '../../locks/web/LockScreen';
import { followLockEvents, loadLocksState, useLockInfo } from '../../locks/web/lockState';
import { useIdleLock } from '../../locks/web/idleLock';
import { startDigestOnce } from './startupDigest';
import './shell.css';

type Overlay = 'loading' | 'firstRun' | 'tour' | 'none';

interface ShortcutDeps {
  pages: PageInfo[];
  toggleKeysHelp: () => void;
  escape: () => void;
  active: boolean;
}

// The window-wide key listener. An action whose page or module is not built (or is
// hidden) does nothing, so it starts working when that module lands.
function useShortcuts({ pages, toggleKeysHelp, escape, active }: ShortcutDeps) {
  const app = useApp();
  // Read through a ref: a key pressed right after the menu changed (a module hidden) must
  // count the pages now shown, before the listener is renewed.
  const pagesRef = useRef(pages);
  pagesRef.current = pages;
  useEffect(() => {
    if (!active) return;
    const reachable = (key: PageInfo['key']) => isBuilt(key) && !app.isHidden(key);
    const run = (action: ShortcutAction): boolean => {
      switch (action.kind) {
        case 'keysHelp':
          toggleKeysHelp();
          return true;
        case 'print':
          window.print();
          return true;
        case 'openPalette':
          openPalette();
          return true;
        case 'togglePalette':
          togglePalette();
          return true;
        case 'escape':
          escape();
          return false; // Escape also belongs to whatever window has the focus
        case 'menuPage': {
          const page = pagesRef.current[action.index];
          if (!page) return false;
          app.navigate(page.key);
          return true;
        }
        case 'inventoryEntry':
          if (!reachable('inventory')) return false;
          app.navigate('inventory', { focus: action.direction });
          return true;
        case 'accountingTab':
          if (!reachable('accounting')) return false;
          app.navigate('accounting', { tab: action.tab });
          return true;
        case 'module': {
          const handler = moduleAction(action.name);
          if (!handler) return false;
          handler();
          return true;
        }
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented && e.key !== 'Escape') return;
      const action = shortcutFor(e, isTypingTarget(document.activeElement));
      if (action && run(action)) e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [active, toggleKeysHelp, escape, app]);
}

function overlayFor(state: FirstRunState): Overlay {
  if (!state.languageChosen || !state.legalAccepted) return 'firstRun';
  return state.onboarded ? 'none' : 'tour';
}

export function Shell() {
  const app = useApp();
  const [ready, setReady] = useState(false);
  const { locked } = useLockInfo();

  useAppearance(app.view, app.msg('app.title'), app.refreshSettings);

  useEffect(() => {
    installButtonSounds();
  }, []);
  useEffect(() => {
    configureSound({ enabled: app.view.settings.soundEnabled, volume: app.view.settings.volume });
  }, [app.view.settings.soundEnabled, app.view.settings.volume]);

  // Locked or not comes first: with an app PIN the program starts locked.
  useEffect(() => {
    const off = followLockEvents();
    void loadLocksState().then(() => setReady(true));
    return off;
  }, []);
  useIdleLock();

  if (!ready) return null;
  if (locked)
    return (
      <>
        <LockScreen />
        <ToastHost />
      </>
    );
  return <Unlocked />;
}

// The shell of an unlocked program; built afresh after every unlock.
function Unlocked() {
  const app = useApp();
  const narrow = useNarrow();
  const [start, setStart] = useState<FirstRunState | null>(null);
  const [overlay, setOverlay] = useState<Overlay>('loading');
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [keysHelpOpen, setKeysHelpOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const badges = useBadges();

  // The start-up reminder digest, once per start, when first unlocked (a program with an
  // app PIN tells nothing before it is opened; one started hidden at login runs it too).
  useEffect(() => {
    void startDigestOnce();
  }, []);

  // What to show over the home page at start comes from stored state in the core.
  useEffect(() => {
    void call<FirstRunState>('firstRun.state').then((r) => {
      if (!r.ok) {
        setOverlay('none');
        return;
      }
      const state = { languageChosen: r.languageChosen, legalAccepted: r.legalAccepted, onboarded: r.onboarded };
      setStart(state);
      setOverlay(overlayFor(state));
    });
  }, []);

  useEffect(
    () =>
      onPaletteRequest((req) =>
        setPaletteOpen((open) => (req === 'open' ? true : req === 'close' ? false : !open)),
      ),
    [],
  );

  // A page change closes the drawer.
  useEffect(() => setDrawerOpen(false), [app.page]);
  useEffect(() => {
    if (!narrow) setDrawerOpen(false);
  }, [narrow]);

  const closePalette = useCallback(() => setPaletteOpen(false), []);
  const toggleKeysHelp = useCallback(() => setKeysHelpOpen((v) => !v), []);
  // Escape closes the topmost window the shell owns.
  // Read through refs: a key pressed right after a window opened must see it open even
  // before the listener is renewed.
  const openRef = useRef({ paletteOpen, keysHelpOpen });
  openRef.current = { paletteOpen, keysHelpOpen };
  const escape = useCallback(() => {
    if (openRef.current.paletteOpen) setPaletteOpen(false);
    else if (openRef.current.keysHelpOpen) setKeysHelpOpen(false);
    else setDrawerOpen(false);
  }, []);

  const pages = useMemo(() => visiblePages(app.isHidden), [app.isHidden]);
  useShortcuts({ pages, toggleKeysHelp, escape, active: overlay === 'none' || overlay === 'tour' });

  return (
    <>
      {overlay === 'loading' ? null : overlay === 'firstRun' && start ? (
        <FirstRun initial={start} onDone={() => setOverlay(start.onboarded ? 'none' : 'tour')} />
      ) : (
        <Frame
          narrow={narrow}
          pages={pages}
          badges={badges}
          drawerOpen={drawerOpen}
          setDrawerOpen={setDrawerOpen}
        />
      )}
      {overlay === 'tour' && <Tour onClose={() => setOverlay('none')} />}
      <Palette open={paletteOpen} onClose={closePalette} />
      <KeysHelp open={keysHelpOpen} onClose={() => setKeysHelpOpen(false)} pages={pages} />
      <ToastHost />
      <ConfirmHost />
      <SuccessHost />
      <CriticalUpdate />
    </>
  );
}

interface FrameProps {
  narrow: boolean;
  pages: PageInfo[];
  badges: Badges;
  drawerOpen: boolean;
  setDrawerOpen: (open: boolean) => void;
}

// Menu, header and the page area; the page is rebuilt on every page or language change.
function Frame({ narrow, pages, badges, drawerOpen, setDrawerOpen }: FrameProps) {
  const app = useApp();
  const Screen = pageScreens[app.page] ?? pageScreens.home!;
  const zoom = pageZoom(app.view.settings.fontSize, narrow);
  return (
    <div class={`shell${narrow ? ' shell-narrow' : ''}`}>
      {!narrow && <SideMenu pages={pages} badges={badges} />}
      {narrow && (
        <Drawer open={drawerOpen} onClose={() => setDrawerOpen(false)}>
          <SideMenu pages={pages} badges={badges} inDrawer />
        </Drawer>
      )}
      <div class="shell-main">
        <Header narrow={narrow} onMenu={() => setDrawerOpen(true)} />
        <StorageBanner />
        <UpdateBanner />
        {moduleBanners.map((Banner, i) => (
          <Banner key={i} />
        ))}
        <main class="shell-page" style={{ zoom: String(zoom), '--page-zoom': String(zoom) }}>
          <div class="shell-page-inner">
            <ErrorBoundary key={`${app.page}:${app.lang}`}>
              <Screen />
            </ErrorBoundary>
          </div>
        </main>
      </div>
      {narrow && <BottomBar pages={pages} badges={badges} onMore={() => setDrawerOpen(true)} />}
      {narrow && <Fab />}
    </div>
  );
}
