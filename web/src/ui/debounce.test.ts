import { describe, expect, it } from 'vitest';
import { debounceGuard } from './debounce';

describe('debounceGuard', () => {
  it('accepts the first call and refuses repeats within the interval after the last accepted one', () => {
    let t = 1000;
    const guard = debounceGuard(1200, () => t);
    const at = (ms: number) => {
      t = ms;
      return guard();
    };
    expect(at(1000)).toBe(true);
    expect(at(1001)).toBe(false);
    // Refused calls do not extend the window: it still ends 1200 ms after 1000.
    expect(at(2199)).toBe(false);
    expect(at(2200)).toBe(true);
    expect(at(3000)).toBe(false);
    expect(at(3400)).toBe(true);
  });

  it('defaults to 1200 ms and keeps separate guards independent', () => {
    let t = 0;
    const a = debounceGuard(undefined, () => t);
    const b = debounceGuard(500, () => t);
    expect(a()).toBe(true);
    expect(b()).toBe(true);
    t = 600;
    expect(a()).toBe(false);
    expect(b()).toBe(true);
    t = 1200;
    expect(a()).toBe(true);
  });
});
