// Locks the program after a stretch without use. With auto-lock on (minutes above 0) a
// timer of min(180, max(1, minutes)) minutes runs while the program is unlocked and starts
// over on every pointer press, key press, wheel turn and touch; when it runs out the
// program locks, if an app PIN exists. A changed setting applies at once.
import { useEffect } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { loadLocksState, lockInfo, lockNow, noteLocks, onLockInfo } from './lockState';

export const ACTIVITY_EVENTS = ['pointerdown', 'keydown', 'wheel', 'touchstart'] as const;
export const MAX_IDLE_MIN = 180;

// The idle time in milliseconds for the setting; 0 when auto-lock is off.
export function idleDelayMs(minutes: unknown): number {
  const m = typeof minutes === 'number' && Number.isFinite(minutes) ? minutes : 0;
  if (m <= 0) return 0;
  return Math.min(MAX_IDLE_MIN, Math.max(1, m)) * 60000;
}

export interface IdleTimer {
  // The auto-lock setting in minutes (0 = off); restarts the wait.
  setMinutes(minutes: number): void;
  // Runs only while active (the program unlocked).
  setActive(active: boolean): void;
  stop(): void;
}

// The timer over a target that hears the user's activity (the window).
export function createIdleTimer(target: EventTarget, onIdle: () => void, minutes = 0, active = true): IdleTimer {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let delay = idleDelayMs(minutes);
  let running = active;
  let stopped = false;

  const clear = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const restart = () => {
    clear();
    if (stopped || !running || delay === 0) return;
    timer = setTimeout(() => {
      timer = undefined;
      onIdle();
    }, delay);
  };
  const options = { capture: true, passive: true };
  for (const name of ACTIVITY_EVENTS) target.addEventListener(name, restart, options);
  restart();

  return {
    setMinutes(m) {
      delay = idleDelayMs(m);
      restart();
    },
    setActive(on) {
      running = on;
      restart();
    },
    stop() {
      stopped = true;
      clear();
      for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, restart, options);
    },
  };
}

// When the wait runs out: the PIN may have been set or removed in another window since
// the page last heard, so the core is asked first.
export async function lockWhenIdle() {
  const s = await loadLocksState();
  if (s && s.hasPin && !s.locked) await lockNow();
}

// The shell's idle lock, following the locked state and the setting as the page hears them.
export function useIdleLock() {
  useEffect(() => {
    const start = lockInfo();
    const idle = createIdleTimer(window, () => void lockWhenIdle(), start.autoLockMin, !start.locked);
    let last = start;
    const off = onLockInfo((now) => {
      if (now.autoLockMin !== last.autoLockMin) idle.setMinutes(now.autoLockMin);
      if (now.locked !== last.locked) idle.setActive(!now.locked);
      last = now;
    });
    return () => {
      off();
      idle.stop();
    };
  }, []);
}

// Stores the setting (the core clamps it and announces it to every page); the stored value.
export async function saveAutoLock(minutes: number): Promise<{ ok: true; autoLockMin: number } | { ok: false; error: string }> {
  const r = await call<{ autoLockMin: number }>('locks.setAutoLock', { minutes });
  if (!r.ok) return r;
  noteLocks({ autoLockMin: r.autoLockMin });
  return { ok: true, autoLockMin: r.autoLockMin };
}
