// The pages of the program in menu order. A page whose screen is not built yet has no
// entry in `pageScreens` (screens.ts) and is left out of the menu, the bottom bar, the
// palette and the tour.
export type PageKey =
  | 'home'
  | 'products'
  | 'services'
  | 'inventory'
  | 'hall'
  | 'history'
  | 'accounting'
  | 'crm'
  | 'team'
  | 'settings';

export interface PageInfo {
  key: PageKey;
  labelKey: string; // menu label
  subtitleKey: string;
  icon: string; // name in the icon set (web/src/ui/icons.tsx)
  bottomBar: boolean;
  canHide: boolean; // a module the user may hide (settings, modules)
}

export const PAGES: PageInfo[] = [
  { key: 'home', labelKey: 'menu.home', subtitleKey: 'subtitles.home', icon: 'home', bottomBar: true, canHide: false },
  { key: 'products', labelKey: 'menu.products', subtitleKey: 'subtitles.products', icon: 'box', bottomBar: true, canHide: true },
  { key: 'services', labelKey: 'menu.services', subtitleKey: 'subtitles.services', icon: 'spark', bottomBar: false, canHide: true },
  { key: 'inventory', labelKey: 'menu.inventory', subtitleKey: 'subtitles.inventory', icon: 'warehouse', bottomBar: true, canHide: true },
  { key: 'hall', labelKey: 'menu.hall', subtitleKey: 'subtitles.hall', icon: 'layers', bottomBar: true, canHide: true },
  { key: 'history', labelKey: 'menu.history', subtitleKey: 'subtitles.history', icon: 'history', bottomBar: false, canHide: false },
  { key: 'accounting', labelKey: 'menu.accounting', subtitleKey: 'subtitles.accounting', icon: 'coins', bottomBar: true, canHide: false },
  { key: 'crm', labelKey: 'menu.crm', subtitleKey: 'subtitles.crm', icon: 'target', bottomBar: false, canHide: false },
  { key: 'team', labelKey: 'menu.team', subtitleKey: 'subtitles.team', icon: 'user', bottomBar: false, canHide: false },
  { key: 'settings', labelKey: 'menu.settings', subtitleKey: 'subtitles.settings', icon: 'gear', bottomBar: false, canHide: false },
];

export function pageInfo(key: PageKey): PageInfo {
  return PAGES.find((p) => p.key === key)!;
}
