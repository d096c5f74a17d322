// What the accounting lists share: one window of a list read from its view operation
// (asked again on data changes, on a page turn and after a change made here; an older
// answer arriving late is dropped), and the list's head — its title with the count, then
// the empty state or the Excel, print and PDF buttons.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { toast } from '../../web/src/ui/toast';
import { ListExports, listOps } from './ListExports';

export function useListView<T extends object>(op: string, revision: number) {
  const [view, setView] = useState<T | null>(null);
  const [offset, setOffset] = useState(0);
  const [reload, setReload] = useState(0);
  const asked = useRef(0);
  useEffect(() => {
    const n = ++asked.current;
    void call<T>(op, { offset }).then((r) => {
      if (n !== asked.current) return;
      if (r.ok) setView(r as T);
      else toast(r.error, 'error');
    });
  }, [op, revision, reload, offset]);
  return { view, setOffset, done: () => setReload((n) => n + 1) };
}

export function ListHead({ title, countText, count, list, empty }: {
  title: string;
  countText: string;
  count: number;
  list: string; // the exports' stem: "cheques" for accounting.chequesCsv…
  empty: { title: string; hint: string };
}) {
  return (
    <>
      <h3>
        {title} <span class="acc-badge">{countText}</span>
      </h3>
      {count === 0 ? (
        <p data-empty={list}>
          <strong>{empty.title}</strong> <span class="acc-muted">{empty.hint}</span>
        </p>
      ) : (
        <ListExports ops={listOps(list)} name={list} />
      )}
    </>
  );
}
