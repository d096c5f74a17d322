// A card's view read from one core operation: read again when one of `deps` changes, when
// reload() is called, and when the data changes in a store or key listed in `reads`
// (every change when the change does not say what it wrote). A reply that arrives after
// its card moved on is dropped; a refusal is shown as an error toast and keeps the last
// view.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from './api';
import { changeTouches, onDataChange, type ViewReads } from './events';
import { toast } from './ui/toast';

// A counter that moves each time the data changes in what `reads` lists; with no reads it
// never moves (the caller re-reads on its own deps).
export function useDataRevision(reads?: ViewReads | null): number {
  const [revision, setRevision] = useState(0);
  const wanted = useRef(reads);
  wanted.current = reads;
  const listening = !!reads;
  useEffect(() => {
    if (!listening) return;
    return onDataChange((change) => {
      if (wanted.current && changeTouches(change, wanted.current)) setRevision((n) => n + 1);
    });
  }, [listening]);
  return revision;
}

export function useOpView<T extends object>(
  op: string,
  body: Record<string, unknown>,
  deps: unknown[],
  reads?: ViewReads,
): [T | null, () => void] {
  const [view, setView] = useState<T | null>(null);
  const [again, setAgain] = useState(0);
  const changed = useDataRevision(reads);
  useEffect(() => {
    let live = true;
    void call<T>(op, body).then((r) => {
      if (!live) return;
      if (!r.ok) return toast(r.error, 'error');
      setView(r);
    });
    return () => { live = false; };
  }, [...deps, again, changed]);
  return [view, () => setAgain((n) => n + 1)];
}
