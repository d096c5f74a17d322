import { describe, expect, it } from 'vitest';
import { covers, sliceFor, visibleRows } from './listWindow';

describe('the windowed product list', () => {
  it('draws the rows in view and a margin, never past either end', () => {
    // 64 px rows, a 640 px view scrolled to row 100: rows 100–109 in view.
    expect(visibleRows(6400, 640, 64, 1000, 5)).toEqual({ start: 95, end: 115 });
    expect(visibleRows(0, 640, 64, 1000, 5)).toEqual({ start: 0, end: 15 });
    expect(visibleRows(63900, 640, 64, 1000, 5)).toEqual({ start: 993, end: 1000 });
    expect(visibleRows(-30, 640, 64, 3, 5)).toEqual({ start: 0, end: 3 });
    expect(visibleRows(0, 640, 64, 0, 5)).toEqual({ start: 0, end: 0 });
  });

  it('asks again only when the rows in view are not loaded', () => {
    expect(covers(90, 40, { start: 95, end: 115 })).toBe(true);
    expect(covers(100, 40, { start: 95, end: 115 })).toBe(false);
    expect(sliceFor({ start: 95, end: 115 }, 1000, 30)).toEqual({ offset: 65, limit: 80 });
    expect(sliceFor({ start: 2, end: 12 }, 20, 30)).toEqual({ offset: 0, limit: 20 });
  });
});
