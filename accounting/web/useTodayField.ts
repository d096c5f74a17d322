// Today's date as a date field holds it (the language's calendar), for the registration
// dates the forms start with; empty until the core has answered.
import { useEffect, useState } from 'preact/hooks';
import { loadToday } from '../../web/src/ui/today';

export function useTodayField(): string {
  const [text, setText] = useState('');
  useEffect(() => {
    let live = true;
    void loadToday().then((t) => live && t && setText(t.text));
    return () => { live = false; };
  }, []);
  return text;
}
