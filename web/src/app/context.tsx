// The application context: the current page and its navigation request, the language
// and catalog, and the appearance and sound settings. The settings themselves
// live in the core (settings.get / settings.update); this only holds what the core said.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../api';
import { onCoreEvent } from '../events';
import { type Catalog, msg } from './i18n';
import { type NavParams, type NavRequest, NavRequests } from './navigation';
import type { PageKey } from './pages';

export type Lang = 'fa' | 'en' | 'ar';
export type Theme = 'dark' | 'light';
export type FontSize = 's' | 'm' | 'l';
export type Accent = 'silver' | 'blue' | 'gold' | 'green';
export type { InvDirection, NavParams } from './navigation';

// What the core keeps about appearance and sound (settings.get).
export interface SettingsView {
  settings: { soundEnabled: boolean; volume: number; theme: Theme; fontSize: FontSize };
  effectiveTheme: Theme; // the theme after the automatic day/night rule
  themeAuto: boolean;
  contrast: boolean;
  accent: Accent;
  compactAll: boolean;
  hiddenModules: string[];
  profile: string;
  volumeText: string; // the volume as a whole percentage in local digits
  versionText: string; // the version in local digits
}

export interface Boot {
  name: string;
  version: string;
  lang: Lang;
  dir: 'rtl' | 'ltr';
  languageChosen: boolean;
  desktop: boolean; // the program's own window (the host's services answer)
  catalog: Catalog;
  currency: string;
  settings: SettingsView;
}

export interface AppContextValue {
  page: PageKey;
  // Opens the page (or stays on it) and hands it the params through its useNavRequest;
  // without params any request still waiting is dropped.
  navigate: (page: PageKey, params?: NavParams) => void;
  navRequest: NavRequest | null; // the newest request, for useNavRequest
  navRequests: NavRequests;

  lang: Lang;
  setLang: (lang: Lang) => Promise<void>;
  t: Catalog;
  msg: typeof msg;
  version: string;
  currency: string;

  view: SettingsView; // appearance, modules and sound as the core holds them
  refreshSettings: () => Promise<void>;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  fontSize: FontSize;
  setFontSize: (size: FontSize) => void;
  sound: { enabled: boolean; volume: number };
  setSoundEnabled: (on: boolean) => void;
  setVolume: (volume: number) => void;
  isHidden: (page: PageKey) => boolean;
}

const AppContext = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const ctx = useContext(AppContext);
  if (!ctx) throw new Error('useApp باید داخل AppProvider باشد');
  return ctx;
}

// How a page takes what it is asked to show: `take` runs with the params of each request
// for this page, when the page opens with one and when one comes while it is open. The
// params the page opened with are returned too, for its first state (the tab to start on).
export function useNavRequest(page: PageKey, take: (params: NavParams) => void): NavParams | null {
  const { navRequest, navRequests } = useApp();
  const [initial] = useState(() => navRequests.peek(page));
  const takeRef = useRef(take);
  takeRef.current = take;
  useLayoutEffect(() => {
    const params = navRequests.take(page);
    if (params) takeRef.current(params);
  }, [navRequest]);
  return initial;
}

export function AppProvider({ boot, children }: { boot: Boot; children: ComponentChildren }) {
  const [page, setPageState] = useState<PageKey>('home');
  const [view, setView] = useState<SettingsView>(boot.settings);
  const navRequests = useMemo(() => new NavRequests(), []);
  const [navRequest, setNavRequest] = useState<NavRequest | null>(null);

  const navigate = useCallback(
    (p: PageKey, params?: NavParams) => {
      setNavRequest(navRequests.ask(p, params));
      setPageState(p);
      window.scrollTo(0, 0);
    },
    [navRequests],
  );

  const refreshSettings = useCallback(async () => {
    const r = await call<{ view: SettingsView }>('settings.get');
    if (r.ok) setView(r.view);
  }, []);

  const update = useCallback(async (patch: Record<string, unknown>) => {
    const r = await call<{ view: SettingsView }>('settings.update', patch);
    if (r.ok) setView(r.view);
  }, []);

  // Other pages (and the settings screens) change settings and modules through the core;
  // it announces them so every open page follows at once.
  useEffect(() => {
    const offSettings = onCoreEvent('settings', (data) => setView(data as SettingsView));
    return offSettings;
  }, []);

  const isHidden = useCallback((p: PageKey) => view.hiddenModules.includes(p), [view.hiddenModules]);

  // When the modules change and the current page is now hidden, go home.
  useEffect(() => {
    if (isHidden(page)) setPageState('home');
  }, [isHidden, page]);

  const value = useMemo<AppContextValue>(
    () => ({
      page,
      navigate,
      navRequest,
      navRequests,

      lang: boot.lang,
      // The core stores the language and tells every page to reload in it.
      setLang: async (lang) => {
        await call('i18n.setLang', { lang });
      },
      t: boot.catalog,
      msg,
      version: boot.version,
      currency: boot.currency,

      view,
      refreshSettings,
      theme: view.settings.theme,
      setTheme: (theme) => void update({ theme }),
      fontSize: view.settings.fontSize,
      setFontSize: (fontSize) => void update({ fontSize }),
      sound: { enabled: view.settings.soundEnabled, volume: view.settings.volume },
      setSoundEnabled: (soundEnabled) => void update({ soundEnabled }),
      setVolume: (volume) => void update({ volume: Math.min(1, Math.max(0, volume)) }),
      isHidden,
    }),
    [page, navigate, navRequest, navRequests, view, isHidden],
  );

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
