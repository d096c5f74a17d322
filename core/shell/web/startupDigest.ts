// The start-up reminder digest: once per start of the page, while the reminder switch is
// on, the core says which reminders are new today; they go out as one desktop
// notification, and only once it was shown are they recorded as sent, so that a denied
// or unsupported notification tries again on the next start. Failures are ignored.
import { call as coreCall, type Reply } from '../../../web/src/api';
import { sendDesktopNotification, type NotifyResult } from '../../../web/src/host';

export const REMIND_ON_PREF = 'veldo:ui:chequeNotify';

export interface DigestDeps {
  call: (op: string, body?: Record<string, unknown>) => Promise<Reply<Record<string, unknown>>>;
  notify: (title: string, body: string) => Promise<NotifyResult>;
}

const defaultDeps: DigestDeps = {
  call: (op, body) => coreCall(op, body),
  notify: sendDesktopNotification,
};

// The number of reminders recorded as sent.
export async function runDigest(deps: DigestDeps = defaultDeps): Promise<number> {
  try {
    const pref = await deps.call('prefs.get', { key: REMIND_ON_PREF, fallback: true });
    if (!pref.ok || pref.value === false) return 0;
    const digest = await deps.call('reminders.digest');
    if (!digest.ok) return 0;
    const keys = Array.isArray(digest.keys) ? digest.keys.filter((k): k is string => typeof k === 'string') : [];
    if (keys.length === 0) return 0;
    const result = await deps.notify(String(digest.title ?? ''), String(digest.body ?? ''));
    if (result !== 'sent') return 0;
    const marked = await deps.call('reminders.markSent', { keys });
    return marked.ok && typeof marked.recorded === 'number' ? marked.recorded : 0;
  } catch {
    return 0;
  }
}

let started = false;

// Runs the digest the first time it is asked in this page; later calls (the shell built
// again after an unlock) do nothing.
export function startDigestOnce(deps: DigestDeps = defaultDeps): Promise<number> {
  if (started) return Promise.resolve(0);
  started = true;
  return runDigest(deps);
}
