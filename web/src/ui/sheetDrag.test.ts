import { expect, it } from 'vitest';
import { canStartSheetDrag, sheetDragCloses } from './sheetDrag';

it.each([
  [0, 0, true],
  [54, 0, true],
  [55, 0, false],
  [10, 1, false],
  [-1, 0, false],
])('a touch %i px below the top with scroll %i may drag: %s', (offset, scroll, expected) => {
  expect(canStartSheetDrag(offset, scroll)).toBe(expected);
});

it('closes only beyond 90 px', () => {
  expect([sheetDragCloses(90), sheetDragCloses(91)]).toEqual([false, true]);
});
