// The desktop services as the interface sees them. In the program's own window the core
// answers them through its desktop backend; in a browser each falls back to what a
// browser can do, or is absent (see each function).
import { call } from './api';
import { onCoreEvent } from './events';

let desktop = false;

// Set once at boot from app.boot's `desktop`.
export function setDesktop(flag: boolean) {
  desktop = flag;
}

// True in the program's own window; false in a browser. Never throws.
export function isDesktop(): boolean {
  return desktop;
}

export type NotifyResult = 'sent' | 'denied' | 'unsupported';

// Shows a desktop notification. On the desktop the core's backend shows it; in a browser
// (or when the desktop call fails) the page's Notification facility, asking first.
export async function sendDesktopNotification(title: string, body: string): Promise<NotifyResult> {
  if (desktop) {
    const r = await call<{ result: NotifyResult }>('desktop.notify', { title, body });
    if (r.ok) return r.result;
  }
  try {
    if (typeof Notification === 'undefined') return 'unsupported';
    let permission = Notification.permission;
    if (permission === 'default') permission = await Notification.requestPermission();
    if (permission !== 'granted') return 'denied';
    new Notification(title, { body });
    return 'sent';
  } catch {
    return 'unsupported';
  }
}

// Opens an address in the system browser; in a browser, in a new tab with no opener.
export async function openExternal(url: string): Promise<boolean> {
  if (desktop) {
    const r = await call<{ opened: boolean }>('desktop.openExternal', { url });
    if (r.ok && r.opened) return true;
  }
  try {
    const w = window.open(url, '_blank');
    if (!w) return false;
    w.opener = null;
    return true;
  } catch {
    return false;
  }
}

// Puts text on the clipboard; where the clipboard interface is missing or refuses, copies
// it from a hidden text area.
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall through to the text-area copy
  }
  try {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const done = document.execCommand('copy');
    area.remove();
    return done;
  } catch {
    return false;
  }
}

// Start at login (desktop only): the state, or null where it cannot be told.
export async function autostartEnabled(): Promise<boolean | null> {
  if (!desktop) return null;
  const r = await call<{ enabled: boolean }>('desktop.autostart.get');
  return r.ok ? r.enabled : null;
}

// Switches start at login; the error text (settings.autoStartErr) when it cannot.
export async function setAutostart(enabled: boolean): Promise<{ ok: true; enabled: boolean } | { ok: false; error: string }> {
  const r = await call<{ enabled: boolean }>('desktop.autostart.set', { enabled });
  return r.ok ? { ok: true, enabled: r.enabled } : { ok: false, error: r.error };
}

export interface UpdateHandle {
  version: string;
}

// Asks the updater whether its feed offers a newer signed package. Nothing outside the
// desktop or on any error.
export async function checkSelfUpdate(): Promise<UpdateHandle | null> {
  if (!desktop) return null;
  type Found = { available?: boolean; version?: unknown };
  const handle = (f: Found) => (f.available === true && typeof f.version === 'string' ? { version: f.version } : null);
  // Listen first: a check that has to ask the feed answers through the event stream.
  let off = () => {};
  const later = new Promise<UpdateHandle | null>((resolve) => {
    const timer = setTimeout(() => resolve(null), 40000);
    off = onCoreEvent('updateChecked', (data) => {
      clearTimeout(timer);
      resolve(handle((data ?? {}) as Found));
    });
  });
  const r = await call<{ state: 'done' | 'checking' } & Found>('desktop.update.check');
  if (!r.ok || r.state === 'done') {
    off();
    return r.ok ? handle(r) : null;
  }
  const found = await later;
  off();
  return found;
}

// Downloads, verifies and installs the package, then the program relaunches. The
// callback hears the percentage (0 while the size is unknown, at most 99 until the
// download is finished, then 100). Rejects with "not-desktop" outside the desktop, or
// with the updater's error.
export function installSelfUpdate(handle: UpdateHandle, onProgress: (percent: number) => void): Promise<void> {
  if (!desktop) return Promise.reject(new Error('not-desktop'));
  return new Promise((resolve, reject) => {
    const offProgress = onCoreEvent('updateProgress', (data) => {
      const p = (data as { percent?: unknown } | null)?.percent;
      if (typeof p === 'number') onProgress(p);
    });
    const offDone = onCoreEvent('updateDone', (data) => {
      offProgress();
      offDone();
      const d = data as { ok?: unknown; error?: unknown } | null;
      if (d?.ok === true) resolve();
      else reject(new Error(typeof d?.error === 'string' ? d.error : 'failed'));
    });
    void call('desktop.update.install', { version: handle.version }).then((r) => {
      if (!r.ok) {
        offProgress();
        offDone();
        reject(new Error(r.error));
      }
    });
  });
}

// Ends the program: on the desktop the window closes (and with it the program); in a
// browser the tab is asked to close.
export function closeApp() {
  if (desktop) void call('desktop.close');
  else window.close();
}
