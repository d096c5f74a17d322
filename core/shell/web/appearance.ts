// Puts the appearance the core decided on the document: theme (after the day/night
// rule), high contrast, accent and title; gives the page area's zoom for the text size.
import { useEffect } from 'preact/hooks';
import type { FontSize, SettingsView } from '../../../web/src/app/context';

const ZOOM: Record<'narrow' | 'wide', Record<FontSize, number>> = {
  narrow: { s: 0.62, m: 0.72, l: 0.9 },
  wide: { s: 0.92, m: 1, l: 1.12 },
};

export function pageZoom(size: FontSize, narrow: boolean): number {
  return ZOOM[narrow ? 'narrow' : 'wide'][size] ?? 1;
}

export function applyAppearance(root: HTMLElement, view: SettingsView, title: string) {
  root.dataset.theme = view.effectiveTheme;
  root.dataset.accent = view.accent;
  if (view.contrast) root.dataset.contrast = 'high';
  else delete root.dataset.contrast;
  document.title = title;
}

// Applies the appearance whenever it changes; with the automatic theme on, asks the core
// again every minute so the day/night switch happens on time.
export function useAppearance(view: SettingsView, title: string, refresh: () => Promise<void>) {
  useEffect(() => {
    applyAppearance(document.documentElement, view, title);
  }, [view.effectiveTheme, view.accent, view.contrast, title]);

  useEffect(() => {
    if (!view.themeAuto) return;
    const timer = window.setInterval(() => void refresh(), 60000);
    return () => window.clearInterval(timer);
  }, [view.themeAuto, refresh]);
}
