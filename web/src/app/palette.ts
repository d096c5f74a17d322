// Opening and closing the command palette from anywhere (header, floating button,
// shortcuts, other screens). The shell owns the open state and listens here.
type PaletteRequest = 'open' | 'close' | 'toggle';
type Listener = (request: PaletteRequest) => void;

const listeners = new Set<Listener>();

function send(request: PaletteRequest) {
  for (const fn of listeners) fn(request);
}

export function openPalette() {
  send('open');
}

export function closePalette() {
  send('close');
}

export function togglePalette() {
  send('toggle');
}

// Used by the shell; returns the unsubscribe.
export function onPaletteRequest(fn: Listener): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
