// A dialog that is a bottom sheet on narrow screens (draggable down by touch from near its
// top) and a centred box elsewhere. Escape, the backdrop or the close button close it; the
// focus goes back to where it was before it opened.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { msg } from '../app/i18n';
import { Icon } from './icons';
import { canStartSheetDrag, sheetDragCloses } from './sheetDrag';
import { useNarrow } from './useNarrow';
import './ui.css';

// Open sheets, newest last: Escape closes only the topmost one.
const openStack: symbol[] = [];

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Tab and Shift+Tab cycle within the open dialog instead of wandering to the page behind.
function keepTabInside(panel: HTMLElement, ev: KeyboardEvent) {
  const items = Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE));
  if (items.length === 0) {
    ev.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  if (ev.shiftKey && (active === first || !panel.contains(active))) {
    ev.preventDefault();
    last.focus();
  } else if (!ev.shiftKey && (active === last || !panel.contains(active))) {
    ev.preventDefault();
    first.focus();
  }
}

export interface BottomSheetProps {
  open: boolean;
  onClose: () => void;
  title?: ComponentChildren;
  children?: ComponentChildren;
  class?: string;
}

export function BottomSheet({ open, onClose, title, children, class: className }: BottomSheetProps) {
  const narrow = useNarrow();
  const panel = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const drag = useRef<{ startY: number } | null>(null);
  const [offset, setOffset] = useState(0);

  useEffect(() => {
    if (!open) return;
    const id = Symbol('sheet');
    openStack.push(id);
    const before = document.activeElement as HTMLElement | null;
    // Focus what the content asks for (data-autofocus), else the panel itself.
    const wanted = panel.current?.querySelector<HTMLElement>('[data-autofocus]');
    (wanted ?? panel.current)?.focus();

    const onKey = (ev: KeyboardEvent) => {
      if (openStack[openStack.length - 1] !== id) return;
      if (ev.key === 'Escape') {
        ev.preventDefault();
        ev.stopPropagation();
        closeRef.current();
      } else if (ev.key === 'Tab' && panel.current) {
        keepTabInside(panel.current, ev);
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      const at = openStack.indexOf(id);
      if (at >= 0) openStack.splice(at, 1);
      if (before && before.isConnected && typeof before.focus === 'function') before.focus();
      setOffset(0);
    };
  }, [open]);

  if (!open) return null;

  const onTouchStart = (ev: TouchEvent) => {
    const el = panel.current;
    if (!narrow || !el || ev.touches.length !== 1) return;
    const y = ev.touches[0].clientY;
    const fromTop = y - el.getBoundingClientRect().top;
    if (canStartSheetDrag(fromTop, body.current?.scrollTop ?? 0)) drag.current = { startY: y };
  };
  const onTouchMove = (ev: TouchEvent) => {
    if (!drag.current) return;
    setOffset(Math.max(0, ev.touches[0].clientY - drag.current.startY));
  };
  const onTouchEnd = () => {
    if (!drag.current) return;
    drag.current = null;
    if (sheetDragCloses(offset)) closeRef.current();
    else setOffset(0);
  };

  return (
    <div
      class={`sheet-backdrop ${narrow ? 'is-bottom' : 'is-center'}`}
      onMouseDown={(ev) => {
        if (ev.target === ev.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        class={`sheet ${className ?? ''}`}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        style={offset > 0 ? { transform: `translateY(${offset}px)`, transition: 'none' } : undefined}
        onTouchStart={onTouchStart}
        onTouchMove={onTouchMove}
        onTouchEnd={onTouchEnd}
        onTouchCancel={onTouchEnd}
      >
        {narrow && <div class="sheet-grip" aria-hidden="true" />}
        {title !== undefined && (
          <div class="sheet-head">
            <h2 class="sheet-title">{title}</h2>
            <button type="button" class="sheet-close" aria-label={msg('common.close')} title={msg('common.close')} onClick={onClose}>
              <Icon name="close" />
            </button>
          </div>
        )}
        <div ref={body} class="sheet-body">
          {children}
        </div>
      </div>
    </div>
  );
}
