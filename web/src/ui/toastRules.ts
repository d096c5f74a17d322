// The rules of the toast stack, kept apart from drawing: how many stay, how long each
// lives, and which toast carries the undo button.

export type ToastKind = 'success' | 'error';

export interface ToastItem {
  id: number;
  text: string;
  kind: ToastKind;
  undo: boolean; // carries the undo button
}

export const TOAST_MS = 3200;
export const UNDO_TOAST_MS = 8000;
export const UNDO_OFFER_WINDOW_MS = 5000;
const KEPT_BEFORE_NEW = 2;

// A new toast joins the two newest; older ones leave.
export function pushToast(list: ToastItem[], item: ToastItem): ToastItem[] {
  return [...list.slice(-KEPT_BEFORE_NEW), item];
}

export function toastLifetime(item: Pick<ToastItem, 'undo'>): number {
  return item.undo ? UNDO_TOAST_MS : TOAST_MS;
}

// When the last undo snapshot was taken and whether a toast has answered it yet.
export interface UndoOffer {
  snapshotAt: number | null;
}

// The first toast after a snapshot uses the snapshot up, whatever it is; it carries the
// button only when it is a success raised within 5000 ms and an undo handler exists.
export function takeUndoOffer(
  offer: UndoOffer,
  kind: ToastKind,
  now: number,
  hasHandler: boolean,
): { undo: boolean; offer: UndoOffer } {
  if (offer.snapshotAt === null) return { undo: false, offer };
  const elapsed = now - offer.snapshotAt;
  const undo = hasHandler && kind === 'success' && elapsed >= 0 && elapsed <= UNDO_OFFER_WINDOW_MS;
  return { undo, offer: { snapshotAt: null } };
}
