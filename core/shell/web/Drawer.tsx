// The side menu as a drawer on narrow screens: closed by Escape (the shell), its
// backdrop or a page change; the page behind does not scroll while it is open.
import type { ComponentChildren } from 'preact';
import { useEffect } from 'preact/hooks';

export function Drawer({ open, onClose, children }: { open: boolean; onClose: () => void; children: ComponentChildren }) {
  useEffect(() => {
    if (!open) return;
    const body = document.body;
    const before = body.style.overflow;
    body.style.overflow = 'hidden';
    return () => {
      body.style.overflow = before;
    };
  }, [open]);

  if (!open) return null;
  return (
    <div class="drawer-layer">
      <div class="drawer-backdrop" onClick={onClose} />
      <div class="drawer-panel" role="dialog" aria-modal="true">
        {children}
      </div>
    </div>
  );
}
