// Today's date as the core sees it, asked once per page: the stored Jalali text and its
// form in the language's calendar (the date fields' placeholder).
import { call } from '../api';
import type { JalaliDate } from '../format/monthGrid';

export interface Today {
  jalali: JalaliDate;
  text: string;
}

let pending: Promise<Today | null> | null = null;

export function loadToday(): Promise<Today | null> {
  if (!pending) {
    pending = call<{ today: string; text: string }>('i18n.today').then((r) => {
      const m = r.ok ? /^(\d{4})\/(\d{2})\/(\d{2})$/.exec(r.today) : null;
      if (!r.ok || !m) {
        pending = null; // ask again next time
        return null;
      }
      return { jalali: { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) }, text: r.text };
    });
  }
  return pending;
}
