// A question to confirm before a step: confirmDialog() from anywhere, drawn by
// <ConfirmHost/> (once, in the shell) as a modal, or a bottom sheet on narrow screens.
import { useEffect, useState } from 'preact/hooks';
import { msg } from '../app/i18n';
import { BottomSheet } from './BottomSheet';
import './ui.css';

interface Question {
  message: string;
  onYes: () => void;
  confirmLabel?: string;
}

let current: Question | null = null;
const listeners = new Set<(q: Question | null) => void>();

function publish(q: Question | null) {
  current = q;
  for (const fn of listeners) fn(q);
}

export function confirmDialog(message: string, onYes: () => void, confirmLabel?: string) {
  publish({ message, onYes, confirmLabel });
}

// Whether a confirmation is open now, kept up to date (buttons that ask are disabled
// while their question is open).
export function useConfirmOpen(): boolean {
  const [open, setOpen] = useState(current !== null);
  useEffect(() => {
    const fn = (q: Question | null) => setOpen(q !== null);
    listeners.add(fn);
    setOpen(current !== null);
    return () => {
      listeners.delete(fn);
    };
  }, []);
  return open;
}

export function ConfirmHost() {
  const [question, setQuestion] = useState<Question | null>(current);
  useEffect(() => {
    listeners.add(setQuestion);
    setQuestion(current);
    return () => {
      listeners.delete(setQuestion);
    };
  }, []);

  const close = () => publish(null);
  const yes = () => {
    const q = current;
    close();
    q?.onYes();
  };

  return (
    <BottomSheet open={question !== null} onClose={close} class="confirm">
      {question && (
        <div class="confirm-box">
          <p class="confirm-message">{question.message}</p>
          <div class="confirm-actions">
            <button type="button" class="btn" onClick={close}>
              {msg('common.cancel')}
            </button>
            <button type="button" class="btn btn-primary" data-autofocus onClick={yes}>
              {question.confirmLabel ?? msg('common.yes')}
            </button>
          </div>
        </div>
      )}
    </BottomSheet>
  );
}
