import { describe, expect, it } from 'vitest';
import { pushToast, takeUndoOffer, toastLifetime, type ToastItem } from './toastRules';

const item = (id: number, undo = false): ToastItem => ({ id, text: `t${id}`, kind: 'success', undo });

describe('toast stack', () => {
  it('keeps at most three: the two newest plus the new one', () => {
    let list: ToastItem[] = [];
    for (let id = 1; id <= 5; id++) list = pushToast(list, item(id));
    expect(list.map((t) => t.id)).toEqual([3, 4, 5]);
    expect(pushToast([item(1)], item(2)).map((t) => t.id)).toEqual([1, 2]);
  });

  it('lives 3200 ms, or 8000 ms with the undo button', () => {
    expect(toastLifetime(item(1))).toBe(3200);
    expect(toastLifetime(item(1, true))).toBe(8000);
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
