// The application context: the current page and the one-shot navigation requests, the
// language and catalog, and the appearance and sound settings. The settings themselves
// live in the core (settings.get / settings.update); this only holds what the core said.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../api';
import { onCoreEvent } from '../events';
import { type Catalog, msg } from './i18n';
import type { PageKey } from './pages';

export type Lang = 'fa' | 'en' | 'ar';
export type Theme = 'dark' | 'light';
export type FontSize = 's' | 'm' | 'l';
export type Accent = 'silver' | 'blue' | 'gold' | 'green';
export type InvDirection = 'in' | 'out';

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
  setPage: (page: PageKey) => void;
  goHistory: (seed: string) => void;
  historySeed: string | null;
  clearHistorySeed: () => void;
  goHistTab: (tab: string) => void;
  histTab: string | null;
  clearHistTab: () => void;
  goAccounting: (tab: string) => void;
  accountingTab: string | null;
  clearAccountingTab: () => void;
  goInventory: (tab: string) => void;
  invTab: string | null;
  clearInvTab: () => void;
  goSettings: (tab: string) => void;
  settingsTab: string | null;
  clearSettingsTab: () => void;
  focusInv: (direction: InvDirection) => void;
  invFocus: InvDirection | null;
  consumeInvFocus: () => InvDirection | null;
  repeatExit: (draft: unknown) => void;
  exitDraft: unknown;
  consumeExitDraft: () => unknown;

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

// A one-shot request: stored by a go… call, read and cleared by the target page.
function useRequest<T>() {
  const [value, setValue] = useState<T | null>(null);
  const ref = useRef<T | null>(null);
  const set = useCallback((v: T | null) => {
    ref.current = v;
    setValue(v);
  }, []);
  const consume = useCallback(() => {
    const v = ref.current;
    set(null);
    return v;
  }, [set]);
  return [value, set, consume] as const;
}

export function AppProvider({ boot, children }: { boot: Boot; children: ComponentChildren }) {
  const [page, setPageState] = useState<PageKey>('home');
  const [view, setView] = useState<SettingsView>(boot.settings);
  const [historySeed, setHistorySeed] = useRequest<string>();
  const [histTab, setHistTab] = useRequest<string>();
  const [accountingTab, setAccountingTab] = useRequest<string>();
  const [invTab, setInvTab] = useRequest<string>();
  const [settingsTab, setSettingsTab] = useRequest<string>();
  const [invFocus, setInvFocus, consumeInvFocus] = useRequest<InvDirection>();
  const [exitDraft, setExitDraft, consumeExitDraft] = useRequest<unknown>();

  const setPage = useCallback((p: PageKey) => {
    setPageState(p);
    window.scrollTo(0, 0);
  }, []);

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
      setPage,
      goHistory: (seed) => {
        setHistorySeed(seed);
        setPage('history');
      },
      historySeed,
      clearHistorySeed: () => setHistorySeed(null),
      goHistTab: (tab) => {
        setHistTab(tab);
        setPage('history');
      },
      histTab,
      clearHistTab: () => setHistTab(null),
      goAccounting: (tab) => {
        setAccountingTab(tab);
        setPage('accounting');
      },
      accountingTab,
      clearAccountingTab: () => setAccountingTab(null),
      goInventory: (tab) => {
        setInvTab(tab);
        setPage('inventory');
      },
      invTab,
      clearInvTab: () => setInvTab(null),
      goSettings: (tab) => {
        setSettingsTab(tab);
        setPage('settings');
      },
      settingsTab,
      clearSettingsTab: () => setSettingsTab(null),
      focusInv: (direction) => {
        setInvFocus(direction);
        setPage('inventory');
      },
      invFocus,
      consumeInvFocus,
      repeatExit: (draft) => {
        setExitDraft(draft);
        setPage('inventory');
      },
      exitDraft,
      consumeExitDraft,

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
    [page, view, historySeed, histTab, accountingTab, invTab, settingsTab, invFocus, exitDraft, isHidden],
  );

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
