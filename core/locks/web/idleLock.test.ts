import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createIdleTimer, idleDelayMs, lockWhenIdle } from './idleLock';
import { isLocked, resetLockInfoForTest } from './lockState';

const MIN = 60000;

describe('idleDelayMs', () => {
  it('is off at 0 and below, at least one minute and at most 180', () => {
    const cases: [unknown, number][] = [
      [0, 0],
      [-5, 0],
      [Number.NaN, 0],
      ['10', 0],
      [null, 0],
      [0.5, 1 * MIN],
      [1, 1 * MIN],
      [2.5, 2.5 * MIN],
      [180, 180 * MIN],
      [500, 180 * MIN],
    ];
    for (const [minutes, ms] of cases) expect(idleDelayMs(minutes), String(minutes)).toBe(ms);
  });
});

describe('createIdleTimer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('fires once after the idle time; activity of any kind starts the wait over', () => {
    const win = new EventTarget();
    const onIdle = vi.fn();
    const idle = createIdleTimer(win, onIdle, 1);
    for (const name of ['pointerdown', 'keydown', 'wheel', 'touchstart']) {
      vi.advanceTimersByTime(MIN - 1000);
      win.dispatchEvent(new Event(name));
    }
    expect(onIdle).not.toHaveBeenCalled();
    win.dispatchEvent(new Event('mousemove')); // moving alone is not use
    vi.advanceTimersByTime(MIN);
    expect(onIdle).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(10 * MIN);
    expect(onIdle).toHaveBeenCalledTimes(1);
    idle.stop();
  });

  it('follows a changed setting and the locked state at once', () => {
    const win = new EventTarget();
    const onIdle = vi.fn();
    const idle = createIdleTimer(win, onIdle, 0);
    vi.advanceTimersByTime(200 * MIN);
    expect(onIdle).not.toHaveBeenCalled(); // off

    idle.setMinutes(2);
    vi.advanceTimersByTime(2 * MIN - 1);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onIdle).toHaveBeenCalledTimes(1);

    idle.setActive(false); // locked: no timer, activity changes nothing
    win.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(10 * MIN);
    expect(onIdle).toHaveBeenCalledTimes(1);
    idle.setActive(true);
    vi.advanceTimersByTime(2 * MIN);
    expect(onIdle).toHaveBeenCalledTimes(2);

    idle.stop();
    win.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(10 * MIN);
    expect(onIdle).toHaveBeenCalledTimes(2);
  });
});

describe('lockWhenIdle', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    resetLockInfoForTest();
  });

  // The core's answers by operation; records what the page asked.
  function core(state: { hasPin: boolean; locked: boolean }) {
    const asked: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        const op = url.replace('/api/', '');
        asked.push(op);
        const body = op === 'locks.state' ? { ok: true, ...state, autoLockMin: 1 } : { ok: true, locked: true };
        return { status: 200, json: async () => body };
      }),
    );
    return asked;
  }

  it('locks only when an app PIN exists and the program is not locked already', async () => {
    const cases: [{ hasPin: boolean; locked: boolean }, string[], boolean][] = [
      [{ hasPin: true, locked: false }, ['locks.state', 'locks.lock'], true],
      [{ hasPin: false, locked: false }, ['locks.state'], false],
      [{ hasPin: true, locked: true }, ['locks.state'], true],
    ];
    for (const [state, ops, lockedAfter] of cases) {
      resetLockInfoForTest();
      const asked = core(state);
      await lockWhenIdle();
      expect(asked, JSON.stringify(state)).toEqual(ops);
      expect(isLocked(), JSON.stringify(state)).toBe(lockedAfter);
    }
  });
});
