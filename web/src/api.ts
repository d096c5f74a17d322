// The client side of the core's API: every call is POST /api/<area>.<operation> with a
// JSON body, answered with { ok, error?, ...fields }.

export type Reply<T extends object = Record<string, unknown>> = ({ ok: true } & T) | { ok: false; error: string };

// Hear every reply before its caller does (the undo module learns of pushes, the storage
// banner of a full disk); returns the unsubscribe.
type ReplyObserver = (reply: Record<string, unknown>) => void;
const observers = new Set<ReplyObserver>();
export function observeReplies(fn: ReplyObserver): () => void {
  observers.add(fn);
  return () => observers.delete(fn);
}

export async function call<T extends object = Record<string, unknown>>(
  operation: string,
  body: Record<string, unknown> = {},
): Promise<Reply<T>> {
  try {
    const res = await fetch(`/api/${operation}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      credentials: 'same-origin',
      body: JSON.stringify(body),
    });
    const reply = (await res.json()) as Reply<T>;
    if (typeof reply !== 'object' || reply === null || !('ok' in reply)) {
      return { ok: false, error: `HTTP ${res.status}` };
    }
    for (const fn of observers) fn(reply as Record<string, unknown>);
    return reply;
  } catch (e) {
    return { ok: false, error: e instanceof Error ? e.message : String(e) };
  }
}
