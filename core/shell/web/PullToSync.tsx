// Pull-down-to-sync on touch screens: while the page is scrolled to the top a downward
// drag moves the indicator by 0.55 × the drag (at most 120 px); releasing at 62 px or
// more starts the sync and keeps the indicator spinning until it ends. A shorter pull,
// or scrolling, cancels.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useApp } from '../../../web/src/app/context';
import { Icon } from '../../../web/src/ui/icons';

const FACTOR = 0.55;
const MAX_PULL = 120;
const TRIGGER = 62;

export function pullOffset(drag: number): number {
  return Math.max(0, Math.min(MAX_PULL, drag * FACTOR));
}

export function PullToSync({ onSync }: { onSync: () => Promise<unknown> }) {
  const app = useApp();
  const [offset, setOffset] = useState(0);
  const [syncing, setSyncing] = useState(false);
  const startY = useRef<number | null>(null);
  const current = useRef(0);
  const busy = useRef(false);

  useEffect(() => {
    const reset = () => {
      startY.current = null;
      current.current = 0;
      setOffset(0);
    };
    const onStart = (e: TouchEvent) => {
      if (busy.current || window.scrollY > 0 || e.touches.length !== 1) return;
      startY.current = e.touches[0].clientY;
    };
    const onMove = (e: TouchEvent) => {
      if (startY.current === null) return;
      const drag = e.touches[0].clientY - startY.current;
      if (drag <= 0 || window.scrollY > 0) return reset();
      current.current = pullOffset(drag);
      setOffset(current.current);
    };
    const onEnd = () => {
      if (startY.current === null) return;
      const reached = current.current >= TRIGGER;
      reset();
      if (!reached) return;
      busy.current = true;
      setSyncing(true);
      void onSync()
        .catch(() => undefined)
        .finally(() => {
          busy.current = false;
          setSyncing(false);
        });
    };
    const onScroll = () => {
      if (startY.current !== null && window.scrollY > 0) reset();
    };
    window.addEventListener('touchstart', onStart, { passive: true });
    window.addEventListener('touchmove', onMove, { passive: true });
    window.addEventListener('touchend', onEnd);
    window.addEventListener('touchcancel', reset);
    window.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      window.removeEventListener('touchstart', onStart);
      window.removeEventListener('touchmove', onMove);
      window.removeEventListener('touchend', onEnd);
      window.removeEventListener('touchcancel', reset);
      window.removeEventListener('scroll', onScroll);
    };
  }, [onSync]);

  if (!syncing && offset === 0) return null;
  const shown = syncing ? TRIGGER : offset;
  const text = syncing ? 'mob.syncing' : offset >= TRIGGER ? 'mob.pulling' : 'mob.pull';
  return (
    <div class="pull-indicator" style={{ transform: `translateY(${shown}px)` }} aria-live="polite">
      <span class={`pull-icon${syncing ? ' is-spinning' : ''}`}>
        <Icon name="sync" size={18} />
      </span>
      <span>{app.msg(text)}</span>
    </div>
  );
}
