// The core's event stream: one EventSource per page, shared by every listener.

type Listener = (data: unknown) => void;

const listeners = new Map<string, Set<Listener>>();
let source: EventSource | null = null;

function ensureSource() {
  if (source || typeof EventSource === 'undefined') return;
  source = new EventSource('/api/events');
  for (const name of listeners.keys()) attach(name);
  // From the stream's first event on, so that its greeting is known for what it is.
  trackState();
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

// A change of the data as the "state" event tells it. `keys` lists every key the
// change wrote and `stores` the store names of the current workspace among them; both are
// missing when the core cannot say (a bulk change, another workspace, a reconnect).
export interface DataChange {
  revision: number;
  writes: number;
  since?: number; // the write sequence the keys are counted from
  keys?: string[];
  stores?: string[];
}

// What a view shows: the stores of the current workspace it reads, and any other keys.
export interface ViewReads {
  stores?: readonly string[];
  keys?: readonly string[];
}

// Whether a view must read again after a change: when the change does not say what it
// wrote, when the view does not say what it reads, or when they share a store or key.
export function changeTouches(change: DataChange, reads?: ViewReads | null): boolean {
  if (!reads || !Array.isArray(change.keys)) return true;
  const stores = change.stores ?? [];
  if (reads.stores?.some((s) => stores.includes(s))) return true;
  return reads.keys?.some((k) => change.keys!.includes(k)) ?? false;
}

export interface StateSeen {
  revision: number;
  writes: number;
}

// Turns one "state" event into the change it tells, given the state seen before it; null
// when it tells nothing new. The first event of the page's stream (its greeting) only
// sets what is seen: the views have just read. A later greeting (a reconnect) that finds
// other counters is a change of unknown keys, and so is a change whose keys are counted
// from later writes than the page has seen (it missed an event).
export function stateChange(seen: StateSeen | null, data: unknown): DataChange | null {
  if (!data || typeof data !== 'object') return null;
  const d = data as Partial<DataChange>;
  if (typeof d.revision !== 'number' || typeof d.writes !== 'number') return null;
  if (!seen && !Array.isArray(d.keys)) return null;
  if (seen && seen.revision === d.revision && seen.writes === d.writes) return null;
  const change: DataChange = { revision: d.revision, writes: d.writes };
  const missed = !!seen && typeof d.since === 'number' && d.since > seen.writes;
  if (Array.isArray(d.keys) && !missed) {
    change.keys = d.keys;
    change.stores = Array.isArray(d.stores) ? d.stores : [];
  }
  return change;
}

type ChangeListener = (change: DataChange) => void;
const changeListeners = new Set<ChangeListener>();
let seen: StateSeen | null = null;
let stateTracked = false;

function trackState() {
  if (stateTracked) return;
  stateTracked = true;
  onCoreEvent('state', (data) => {
    const change = stateChange(seen, data);
    const d = data as Partial<StateSeen> | null;
    if (d && typeof d.revision === 'number' && typeof d.writes === 'number') seen = { revision: d.revision, writes: d.writes };
    if (!change) return;
    for (const l of [...changeListeners]) l(change);
  });
}

// Hears every change of the data once, as a DataChange; returns the unsubscribe. Every
// view that re-reads on changes listens here rather than to "state" itself.
export function onDataChange(fn: ChangeListener): () => void {
  trackState();
  changeListeners.add(fn);
  return () => {
    changeListeners.delete(fn);
  };
}
