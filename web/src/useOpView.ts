// A card's view read from one core operation: read again when one of `deps` changes or
// when reload() is called. A reply that arrives after its card moved on is dropped; a
// refusal is shown as an error toast and keeps the last view.
import { useEffect, useState } from 'preact/hooks';
import { call } from './api';
import { toast } from './ui/toast';

export function useOpView<T extends object>(op: string, body: Record<string, unknown>, deps: unknown[]): [T | null, () => void] {
  const [view, setView] = useState<T | null>(null);
  const [again, setAgain] = useState(0);
  useEffect(() => {
    let live = true;
    void call<T>(op, body).then((r) => {
      if (!live) return;
      if (!r.ok) return toast(r.error, 'error');
      setView(r);
    });
    return () => { live = false; };
  }, [...deps, again]);
  return [view, () => setAgain((n) => n + 1)];
}
