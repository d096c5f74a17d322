import { describe, expect, it } from 'vitest';
import { photoSquare } from './photo';

describe('product photos', () => {
  it('take the centred square, at most 512 px a side and at least 1', () => {
    expect(photoSquare(1600, 900)).toEqual({ sx: 350, sy: 0, crop: 900, side: 512 });
    expect(photoSquare(300, 400)).toEqual({ sx: 0, sy: 50, crop: 300, side: 300 });
    expect(photoSquare(0.4, 0.4).side).toBe(1);
  });
});
