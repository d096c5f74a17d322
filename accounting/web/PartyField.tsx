// A party name field offering the existing names as the user types (accounting.names);
// only the latest answer is kept, so a slow early answer never replaces a later one.
import { useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';

export function PartyField({ value, onChange, placeholder, listId }: {
  value: string;
  onChange: (v: string) => void;
  placeholder: string;
  listId: string;
}) {
  const [names, setNames] = useState<string[]>([]);
  const asked = useRef(0);
  const input = (text: string) => {
    onChange(text);
    const n = ++asked.current;
    void call<{ names: string[] }>('accounting.names', { q: text }).then((r) => {
      if (n === asked.current && r.ok) setNames(r.names);
    });
  };
  return (
    <>
      <input class="field" list={listId} value={value} onInput={(e) => input(e.currentTarget.value)} placeholder={placeholder} />
      <datalist id={listId}>
        {names.map((n) => <option key={n} value={n} />)}
      </datalist>
    </>
  );
}
