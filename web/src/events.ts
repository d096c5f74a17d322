// The core's event stream: one EventSource per page, shared by every listener.

type Listener = (data: unknown) => void;

const listeners = new Map<string, Set<Listener>>();
let source: EventSource | null = null;

function ensureSource() {
  if (source || typeof EventSource === 'undefined') return;
  source = new EventSource('/api/events');
  for (const name of listeners.keys()) attach(name);
}

function attach(name: string) {
  source?.addEventListener(name, (ev) => {
    let data: unknown = null;
    try {
      data = JSON.parse((ev as MessageEvent).data);
    } catch {
      return;
    }
    for (const fn of listeners.get(name) ?? []) fn(data);
  });
}

// Listens to one event name ("state", "pref", "reload"); returns the unsubscribe.
export function onCoreEvent(name: string, fn: Listener): () => void {
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
    attach(name);
  }
  set.add(fn);
  ensureSource();
  return () => set!.delete(fn);
}
