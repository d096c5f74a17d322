// The rules of the toast stack, kept apart from drawing: how many stay, how long each
// lives, and which toast carries the undo button.

export type ToastKind = 'success' | 'error';

export interface ToastItem {
  id: number;
  text: string;
  kind: ToastKind;
  undo: boolean; // carries the undo button
  // The moment of the push its undo button takes back (the core names the entry by it).
  undoAt?: number;
  // A button that follows up on the message (open the receipt of the sale just made).
  action?: ToastAction;
}

export interface ToastAction {
  label: string;
  run: () => void;
}

export const TOAST_MS = 3200;
export const UNDO_TOAST_MS = 8000;
export const UNDO_OFFER_WINDOW_MS = 5000;
const KEPT_BEFORE_NEW = 2;

// A new toast joins the two newest; older ones leave.
export function pushToast(list: ToastItem[], item: ToastItem): ToastItem[] {
  return [...list.slice(-KEPT_BEFORE_NEW), item];
}

// A toast with a button (undo or an action) stays long enough to be pressed.
export function toastLifetime(item: Pick<ToastItem, 'undo' | 'action'>): number {
  return item.undo || item.action ? UNDO_TOAST_MS : TOAST_MS;
}

// When the last undo snapshot was taken and whether a toast has answered it yet.
// `newestAt` is the newest push the page has heard of, answered or not.
export interface UndoOffer {
  snapshotAt: number | null;
  newestAt?: number;
}

// A push heard of: by the reply of the operation that made it, and again by the event
// every page hears. Only a newer one opens a new offer, so that the second word of the
// same push does not give a later, unrelated toast the button.
export function markSnapshot(offer: UndoOffer, at: number): UndoOffer {
  if (at <= (offer.newestAt ?? 0)) return offer;
  return { snapshotAt: at, newestAt: at };
}

// The first toast after a snapshot uses the snapshot up, whatever it is; it carries the
// button only when it is a success raised within 5000 ms and an undo handler exists.
export function takeUndoOffer(
  offer: UndoOffer,
  kind: ToastKind,
  now: number,
  hasHandler: boolean,
): { undo: boolean; undoAt?: number; offer: UndoOffer } {
  if (offer.snapshotAt === null) return { undo: false, offer };
  const elapsed = now - offer.snapshotAt;
  const undo = hasHandler && kind === 'success' && elapsed >= 0 && elapsed <= UNDO_OFFER_WINDOW_MS;
  const used: UndoOffer = { snapshotAt: null, newestAt: offer.newestAt };
  return undo ? { undo, undoAt: offer.snapshotAt, offer: used } : { undo, offer: used };
}

// Undo always takes back the newest change, so only the toast of the newest push keeps
// its button: a newer push (newestAt) or an undo (null: none is newest any more) takes
// it from every other toast.
export function withdrawStaleUndo(list: ToastItem[], newestAt: number | null): ToastItem[] {
  if (!list.some((t) => t.undo && t.undoAt !== newestAt)) return list;
  return list.map((t) => (t.undo && t.undoAt !== newestAt ? { ...t, undo: false } : t));
}
