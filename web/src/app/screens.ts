// The screen of each page that is built. Pages without an entry are left out of the
// menu, the bottom bar, the palette and the tour until their module lands.
import type { ComponentType } from 'preact';
import type { PageKey } from './pages';
import { PAGES } from './pages';
import { HomePage } from '../../../core/shell/web/HomePage';
import { SettingsPage } from '../../../core/settings/web/SettingsPage';
import { AccountingPage } from '../../../accounting/web/AccountingPage';
import { ProductsPage } from '../../../stock/web/ProductsPage';
import { InventoryPage } from '../../../stock/web/InventoryPage';
import { HistoryPage } from '../../../history/web/HistoryPage';

export const pageScreens: Partial<Record<PageKey, ComponentType>> = {
  home: HomePage,
  accounting: AccountingPage,
  products: ProductsPage,
  inventory: InventoryPage,
  history: HistoryPage,
  settings: SettingsPage,
};

export function isBuilt(page: PageKey): boolean {
  return page in pageScreens;
}

// The pages a user can reach now: built and not hidden, in menu order.
export function visiblePages(isHidden: (p: PageKey) => boolean) {
  return PAGES.filter((p) => isBuilt(p.key) && !isHidden(p.key));
}
