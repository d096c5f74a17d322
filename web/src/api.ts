// The client side of the core's API: every call is POST /api/<area>.<operation> with a
// JSON body, answered with { ok, error?, ...fields }.

export type Reply<T extends object = Record<string, unknown>> = ({ ok: true } & T) | { ok: false; error: string };

// Hears every reply before its caller does (the undo module uses it to learn of pushes).
type ReplyObserver = (reply: Record<string, unknown>) => void;
let observer: ReplyObserver | null = null;
export function observeReplies(fn: ReplyObserver | null) {
  observer = fn;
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
    observer?.(reply as Record<string, unknown>);
    return reply;
  } catch (e) {
    return { ok: false, error: e instanceof Error ? e.message : String(e) };
  }
}
