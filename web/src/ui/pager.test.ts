import { describe, expect, it } from 'vitest';
import { pageOffset } from './Pager';

describe('pageOffset', () => {
  it.each([
    [{ offset: 0, limit: 100, count: 250 }, 1, 100],
    [{ offset: 200, limit: 100, count: 250 }, 1, 249], // never past the last row
    [{ offset: 100, limit: 100, count: 250 }, -1, 0],
    [{ offset: 30, limit: 100, count: 250 }, -1, 0], // never before the first
    [{ offset: 0, limit: 100, count: 0 }, 1, 0],
  ] as const)('%o step %i → %i', (w, step, expected) => {
    expect(pageOffset(w, step)).toBe(expected);
  });
});
