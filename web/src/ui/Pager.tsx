// The pager under a windowed list: the window's place as the core words it ("101–200 of
// 1,234") and the buttons to the window before and after. Shown only when the list is
// longer than one window.
import { msg } from '../app/i18n';

export interface ListWindowReply {
  offset: number;
  limit: number;
  count: number;
  windowText: string;
}

// The offset of the window before or after, within the list.
export function pageOffset(w: Pick<ListWindowReply, 'offset' | 'limit' | 'count'>, step: -1 | 1): number {
  const next = w.offset + step * w.limit;
  return Math.max(0, Math.min(next, Math.max(0, w.count - 1)));
}

export function Pager({ window: w, onPage, name }: { window: ListWindowReply; onPage: (offset: number) => void; name: string }) {
  if (w.count <= w.limit && w.offset === 0) return null;
  return (
    <nav class="list-pager no-print" data-pager={name} aria-label={w.windowText}>
      <button type="button" class="btn" disabled={w.offset === 0} onClick={() => onPage(pageOffset(w, -1))}>
        {msg('common.pagePrev')}
      </button>
      <span class="list-pager-text" aria-live="polite">{w.windowText}</span>
      <button type="button" class="btn" disabled={w.offset + w.limit >= w.count} onClick={() => onPage(pageOffset(w, 1))}>
        {msg('common.pageNext')}
      </button>
    </nav>
  );
}
