// The shell's page banners close together: closing the restock banner also hides the
// other module banners until the page changes. The closing banner tells it here and the
// others listen, so that no module imports another.
type Listener = () => void;
const listeners = new Set<Listener>();

export function closeBanners() {
  for (const fn of [...listeners]) fn();
}

export function onBannersClosed(fn: Listener): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
