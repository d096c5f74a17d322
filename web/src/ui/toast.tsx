// Toasts: short messages in the bottom-left corner with the kind's sound. The stack lives
// in this module so any code can raise a toast; <ToastHost/> (once, in the shell) draws it.
import { useEffect, useState } from 'preact/hooks';
import { msg } from '../app/i18n';
import { Icon } from './icons';
import { play } from './sound';
import {
  markSnapshot,
  pushToast,
  takeUndoOffer,
  toastLifetime,
  withdrawStaleUndo,
  type ToastAction,
  type ToastItem,
  type ToastKind,
  type UndoOffer,
} from './toastRules';
import './ui.css';

let items: ToastItem[] = [];
let nextId = 1;
let offer: UndoOffer = { snapshotAt: null };
let undoHandler: ((at?: number) => void) | null = null;
const listeners = new Set<(list: ToastItem[]) => void>();

function publish(next: ToastItem[]) {
  items = next;
  for (const fn of listeners) fn(items);
}

function dismiss(id: number) {
  if (items.some((t) => t.id === id)) publish(items.filter((t) => t.id !== id));
}

export function toast(text: string, kind: ToastKind = 'success', action?: ToastAction) {
  const taken = takeUndoOffer(offer, kind, Date.now(), undoHandler !== null);
  offer = taken.offer;
  const item: ToastItem = { id: nextId++, text, kind, undo: taken.undo };
  if (taken.undoAt !== undefined) item.undoAt = taken.undoAt;
  if (action) item.action = action;
  publish(pushToast(items, item));
  play(kind);
  setTimeout(() => dismiss(item.id), toastLifetime(item));
}

// Called when an undo snapshot is taken, so that the next success toast can offer undo;
// the toasts of older pushes lose their button.
export function markUndoSnapshot(at: number = Date.now()) {
  offer = markSnapshot(offer, at);
  publish(withdrawStaleUndo(items, offer.newestAt ?? null));
}

// Called when an undo ran (here or in another page): no toast offers undo any more, and
// the offer is used up.
export function undoRan() {
  offer = { snapshotAt: null, newestAt: offer.newestAt };
  publish(withdrawStaleUndo(items, null));
}

// The handler gets the moment of the push the pressed toast offers to take back.
export function setUndoHandler(fn: ((at?: number) => void) | null) {
  undoHandler = fn;
}

export function ToastHost() {
  const [list, setList] = useState<ToastItem[]>(items);
  useEffect(() => {
    listeners.add(setList);
    setList(items);
    return () => {
      listeners.delete(setList);
    };
  }, []);

  return (
    <div class="toast-stack" aria-live="polite">
      {list.map((item) => (
        <div key={item.id} class={`toast toast-${item.kind}`} role={item.kind === 'error' ? 'alert' : 'status'}>
          <span class="toast-icon">
            <Icon name={item.kind === 'error' ? 'alert' : 'check'} size={16} />
          </span>
          <span class="toast-text">{item.text}</span>
          {item.action && (
            <button
              type="button"
              class="toast-undo toast-action"
              onClick={() => {
                dismiss(item.id);
                item.action?.run();
              }}
            >
              {item.action.label}
            </button>
          )}
          {item.undo && (
            <button
              type="button"
              class="toast-undo"
              onClick={() => {
                dismiss(item.id);
                undoHandler?.(item.undoAt);
              }}
            >
              {msg('undo.undoBtn')}
            </button>
          )}
        </div>
      ))}
    </div>
  );
}
