// Protection against a repeated press: the returned test accepts a call, remembers when,
// and refuses every call within the interval after the last accepted one.
export function debounceGuard(intervalMs = 1200, now: () => number = Date.now): () => boolean {
  let last: number | null = null;
  return () => {
    const t = now();
    if (last !== null && t - last < intervalMs) return false;
    last = t;
    return true;
  };
}
