import { describe, expect, it } from 'vitest';
import { placePopover } from './placement';

const view = { width: 1000, height: 800 };
const field = (top: number, left: number, width = 200, height = 36) => ({
  top,
  bottom: top + height,
  left,
  right: left + width,
});

describe('date picker placement', () => {
  it.each([
    ['below the field, left edges aligned (ltr)', field(100, 300), 300, false, { top: 142, left: 300 }],
    ['below the field, right edges aligned (rtl)', field(100, 300), 300, true, { top: 142, left: 236 }],
    ['above when it does not fit below', field(600, 300), 300, false, { top: 294, left: 300 }],
    // Fits neither way: stays below, pulled up to keep 8 px from the bottom.
    ['below and clamped when it fits nowhere', field(300, 300), 600, false, { top: 192, left: 300 }],
    ['kept 8 px from the right window edge', field(100, 900), 300, false, { top: 142, left: 728 }],
    ['kept 8 px from the left window edge (rtl)', field(100, 0, 100), 300, true, { top: 142, left: 8 }],
    ['exactly fits below: 8 px left at the bottom', field(100, 300), 800 - 8 - 142, false, { top: 142, left: 300 }],
  ] as const)('%s', (_name, box, height, rtl, expected) => {
    expect(placePopover(box, height, view, rtl)).toEqual(expected);
  });
});
