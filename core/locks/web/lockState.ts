// What the page knows about the access locks, as the core last told it (locks.state,
// the "lock" event and the replies of the lock operations). Locked or not decides what
// the shell draws; shortcuts, the palette and printing ask isLocked() before acting.
// Seller mode and the team role are read once at start: a change of either reloads
// the page.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { onCoreEvent } from '../../../web/src/events';

export interface LockSection {
  key: string;
  label: string;
  children: LockSection[];
}

// The reply of locks.state.
export interface LocksState {
  locked: boolean;
  hasPin: boolean;
  hasSectionPin: boolean;
  locks: Record<string, boolean>;
  sections: LockSection[];
  role: 'admin' | 'seller';
  teamRole: string;
  seller: boolean;
  viewer: boolean;
  autoLockMin: number;
  securityOpen: boolean;
  waitSeconds: number;
}

export interface LockInfo {
  locked: boolean;
  hasPin: boolean;
  autoLockMin: number;
  seller: boolean;
  viewer: boolean;
}

export const AUTO_LOCK_KEY = 'veldo:ui:autoLockMin';

let info: LockInfo = { locked: false, hasPin: false, autoLockMin: 0, seller: false, viewer: false };
let rolesRead = false;
const listeners = new Set<(info: LockInfo) => void>();

function publish(next: LockInfo) {
  const same = (Object.keys(next) as (keyof LockInfo)[]).every((k) => next[k] === info[k]);
  info = next;
  if (!same) for (const fn of listeners) fn(info);
}

export function isLocked(): boolean {
  return info.locked;
}

export function lockInfo(): LockInfo {
  return info;
}

// Takes what an operation or event just said about the locks.
export function noteLocks(patch: Partial<Omit<LockInfo, 'seller' | 'viewer'>>) {
  publish({ ...info, ...patch });
}

export function setLocked(locked: boolean) {
  noteLocks({ locked });
}

// Adopts a locks.state reply. The roles are taken from the first one only.
export function applyLocksState(s: LocksState) {
  const roles = rolesRead ? { seller: info.seller, viewer: info.viewer } : { seller: s.seller === true, viewer: s.viewer === true };
  rolesRead = true;
  publish({
    locked: s.locked === true,
    hasPin: s.hasPin === true,
    autoLockMin: typeof s.autoLockMin === 'number' ? s.autoLockMin : 0,
    ...roles,
  });
}

// Asks the core for the state and adopts it; null when the core did not answer.
export async function loadLocksState(): Promise<LocksState | null> {
  const r = await call<LocksState>('locks.state');
  if (!r.ok) return null;
  applyLocksState(r);
  return r;
}

export function onLockInfo(fn: (info: LockInfo) => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

export function useLockInfo(): LockInfo {
  const [value, setValue] = useState(info);
  useEffect(() => {
    setValue(info);
    return onLockInfo(setValue);
  }, []);
  return value;
}

// Follows the core's announcements: the "lock" event on every change of the locked state
// (another window locking, the idle timer) and the auto-lock preference. Returns the
// unsubscribe.
export function followLockEvents(): () => void {
  const offLock = onCoreEvent('lock', (data) => {
    const locked = (data as { locked?: unknown } | null)?.locked;
    if (typeof locked === 'boolean') setLocked(locked);
  });
  const offPref = onCoreEvent('pref', (data) => {
    const d = data as { key?: unknown; value?: unknown } | null;
    if (d?.key === AUTO_LOCK_KEY) noteLocks({ autoLockMin: typeof d.value === 'number' ? d.value : 0 });
  });
  return () => {
    offLock();
    offPref();
  };
}

// Locks the program now (the side menu's button, the idle timer). The core locks only
// when an app PIN exists; the page follows its answer. True when locked now.
export async function lockNow(): Promise<boolean> {
  const r = await call<{ locked?: unknown }>('locks.lock');
  if (!r.ok) return false;
  if (typeof r.locked === 'boolean') setLocked(r.locked);
  else await loadLocksState();
  return isLocked();
}

// For tests: back to the state before any reply.
export function resetLockInfoForTest() {
  info = { locked: false, hasPin: false, autoLockMin: 0, seller: false, viewer: false };
  rolesRead = false;
  listeners.clear();
}
