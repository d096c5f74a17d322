// Navigation requests: `navigate(page, params)` opens a page and hands it what to show
// there (a tab, a product, a person, a search). The page takes its params with
// useNavRequest, both when it opens and when it is already open, so every entry point
// (menu, palette, home cards, shortcuts, tour, deep links) goes through one call.
import type { PageKey } from './pages';

export type InvDirection = 'in' | 'out';

// What a page can be asked to show. Each page reads the fields it knows and leaves the rest.
export interface NavParams {
  tab?: string; // a tab of the page (settings, accounting, inventory, history)
  seed?: string; // the search the page opens with (history: a product or person name)
  focus?: InvDirection; // inventory: the entry form to focus
  draft?: unknown; // inventory: a dispatch to repeat
  product?: string; // inventory: the product whose drawer opens
  sale?: string; // inventory: the record the product's drawer points out
  person?: string; // accounting: the party the persons list is searched by
}

export interface NavRequest {
  page: PageKey;
  params: NavParams;
  seq: number; // a new request for the same page and params is still a new request
}

// The pending request of the program: one at a time, the newest wins; taken once by its page.
export class NavRequests {
  private pending: NavRequest | null = null;
  private seq = 0;

  // Stores a request for the page; nothing to store when there are no params.
  ask(page: PageKey, params?: NavParams): NavRequest | null {
    this.pending = params && Object.keys(params).length > 0 ? { page, params: { ...params }, seq: ++this.seq } : null;
    return this.pending;
  }

  // The params waiting for the page, without taking them (a page's first render).
  peek(page: PageKey): NavParams | null {
    return this.pending?.page === page ? this.pending.params : null;
  }

  // The params waiting for the page, taken: a second call gets nothing.
  take(page: PageKey): NavParams | null {
    const r = this.pending;
    if (!r || r.page !== page) return null;
    this.pending = null;
    return r.params;
  }
}
