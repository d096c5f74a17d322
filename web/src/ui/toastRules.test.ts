import { describe, expect, it } from 'vitest';
import { markSnapshot, pushToast, takeUndoOffer, toastLifetime, withdrawStaleUndo, type ToastItem } from './toastRules';

const item = (id: number, undo = false): ToastItem => ({ id, text: `t${id}`, kind: 'success', undo });

describe('toast stack', () => {
  it('keeps at most three: the two newest plus the new one', () => {
    let list: ToastItem[] = [];
    for (let id = 1; id <= 5; id++) list = pushToast(list, item(id));
    expect(list.map((t) => t.id)).toEqual([3, 4, 5]);
    expect(pushToast([item(1)], item(2)).map((t) => t.id)).toEqual([1, 2]);
  });

  it('lives 3200 ms, or 8000 ms with the undo button or an action', () => {
    expect(toastLifetime(item(1))).toBe(3200);
    expect(toastLifetime(item(1, true))).toBe(8000);
    expect(toastLifetime({ ...item(1), action: { label: 'Receipt', run: () => {} } })).toBe(8000);
  });
});

describe('undo offer', () => {
  const snap = { snapshotAt: 10_000 };

  it.each([
    ['success right after the snapshot', 'success', 10_000, true, true],
    ['success at the 5000 ms edge', 'success', 15_000, true, true],
    ['success too late', 'success', 15_001, true, false],
    ['error toast', 'error', 10_500, true, false],
    ['no undo handler', 'success', 10_500, false, false],
    ['clock went backwards', 'success', 9_000, true, false],
  ] as const)('%s', (_name, kind, now, hasHandler, expected) => {
    const r = takeUndoOffer(snap, kind, now, hasHandler);
    expect(r.undo).toBe(expected);
    // Whatever the first toast was, the snapshot is used up.
    expect(r.offer.snapshotAt).toBeNull();
  });

  it('gives the button only to the first toast after a snapshot', () => {
    const first = takeUndoOffer(snap, 'success', 10_100, true);
    const second = takeUndoOffer(first.offer, 'success', 10_200, true);
    expect([first.undo, second.undo]).toEqual([true, false]);
  });

  it('offers nothing without a snapshot', () => {
    expect(takeUndoOffer({ snapshotAt: null }, 'success', 1, true).undo).toBe(false);
  });
});

describe('only the newest change offers undo', () => {
  const undoToast = (id: number, undoAt: number): ToastItem => ({ ...item(id, true), undoAt });

  it('names the push the button takes back', () => {
    const r = takeUndoOffer(markSnapshot({ snapshotAt: null }, 10_000), 'success', 10_100, true);
    expect(r).toMatchObject({ undo: true, undoAt: 10_000 });
  });

  it('takes the button from an older toast when a newer push comes, or after an undo', () => {
    const list = [undoToast(1, 10_000), item(2), undoToast(3, 12_000)];
    expect(withdrawStaleUndo(list, 12_000).map((t) => t.undo)).toEqual([false, false, true]);
    expect(withdrawStaleUndo(list, null).map((t) => t.undo)).toEqual([false, false, false]);
    const fresh = [undoToast(1, 10_000)];
    expect(withdrawStaleUndo(fresh, 10_000)).toBe(fresh);
  });

  it('opens no second offer when the same push is heard again', () => {
    const heard = markSnapshot({ snapshotAt: null }, 10_000);
    const used = takeUndoOffer(heard, 'success', 10_100, true).offer;
    // The event of the same push arrives after its toast: the next toast gets nothing.
    const again = markSnapshot(used, 10_000);
    expect(takeUndoOffer(again, 'success', 10_200, true).undo).toBe(false);
    expect(markSnapshot(again, 11_000).snapshotAt).toBe(11_000);
  });
});
