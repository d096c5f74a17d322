// An interface preference under `veldo:ui:`: read from the core, written through it, and
// adopted at once by every open page when any page changes it.
import { useEffect, useState } from 'preact/hooks';
import { call } from './api';
import { onCoreEvent } from './events';

export function usePref<T>(key: string, fallback: T): [T, (next: T | ((current: T) => T)) => void] {
  const [value, setValue] = useState<T>(fallback);

  useEffect(() => {
    let live = true;
    call<{ value: T }>('prefs.get', { key, fallback }).then((r) => {
      if (live && r.ok) setValue(r.value);
    });
    const off = onCoreEvent('pref', (data) => {
      const d = data as { key?: string; value?: T };
      if (d && d.key === key) setValue(d.value as T);
    });
    return () => {
      live = false;
      off();
    };
  }, [key]);

  const set = (next: T | ((current: T) => T)) => {
    setValue((current) => {
      const v = typeof next === 'function' ? (next as (c: T) => T)(current) : next;
      void call('prefs.set', { key, value: v });
      return v;
    });
  };
  return [value, set];
}
