// The large check mark shown over the page for a moment after a completed entry or sale.
import { useEffect, useState } from 'preact/hooks';
import { Icon } from './icons';
import './ui.css';

const SHOWN_MS = 950;

let shownAt = 0; // bumps on every call so a repeat restarts the mark
const listeners = new Set<(n: number) => void>();

export function showSuccess() {
  shownAt += 1;
  for (const fn of listeners) fn(shownAt);
}

export function SuccessHost() {
  const [run, setRun] = useState(0);
  useEffect(() => {
    listeners.add(setRun);
    return () => {
      listeners.delete(setRun);
    };
  }, []);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    if (run === 0) return;
    setVisible(true);
    const timer = setTimeout(() => setVisible(false), SHOWN_MS);
    return () => clearTimeout(timer);
  }, [run]);

  if (!visible) return null;
  return (
    <div class="success-overlay" aria-hidden="true" key={run}>
      <div class="success-mark">
        <Icon name="check" size={72} />
      </div>
    </div>
  );
}
