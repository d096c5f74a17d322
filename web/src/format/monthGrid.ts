// The date picker's month grid and the few date rules it needs on every key press. The
// picker always offers Jalali months; the field is typed in the language's calendar
// (Jalali in Persian, Gregorian in English and Arabic), so a picked day is written in that
// calendar and the stored value is the chosen Jalali day in every language. The core holds
// the same rules; both are checked against core/i18n/cases/input_cases.json.
import type { Lang } from './numberInput';

export interface JalaliDate {
  year: number;
  month: number;
  day: number;
}

export interface JalaliMonth {
  year: number;
  month: number;
}

export interface MonthGrid {
  days: number;
  firstColumn: number; // column of day 1, Saturday = 0
  weeks: number; // rows; blank cells fill the grid to whole weeks
  header: string;
  heads: string[];
  dayLabels: string[];
}

const PERSIAN_DIGITS = '۰۱۲۳۴۵۶۷۸۹';
const MONTHS_FA = ['فروردین', 'اردیبهشت', 'خرداد', 'تیر', 'مرداد', 'شهریور', 'مهر', 'آبان', 'آذر', 'دی', 'بهمن', 'اسفند'];
const HEADS: Record<Lang, string[]> = {
  fa: ['ش', 'ی', 'د', 'س', 'چ', 'پ', 'ج'],
  ar: ['س', 'ح', 'ن', 'ث', 'ر', 'خ', 'ج'],
  en: ['Sa', 'Su', 'Mo', 'Tu', 'We', 'Th', 'Fr'],
};

// Borkowski's break years: Jalali years from -61 up to (not including) 3178 are valid.
const BREAKS = [-61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181, 1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178];

const div = (a: number, b: number) => Math.trunc(a / b);
const mod = (a: number, b: number) => a - Math.trunc(a / b) * b;

function toPersianDigits(text: string): string {
  return text.replace(/[0-9]/g, (d) => PERSIAN_DIGITS[Number(d)]);
}

// What a date field shows: Persian digits in Persian and Arabic, as every other date on
// the page; the readers take either digits back.
export function fieldDigits(text: string, lang: string): string {
  return lang === 'en' ? text : toPersianDigits(text);
}

function toLatinDigits(text: string): string {
  return text.replace(/[۰-۹٠-٩]/g, (d) => {
    const c = d.charCodeAt(0);
    return String(c >= 0x06f0 ? c - 0x06f0 : c - 0x0660);
  });
}

const pad2 = (n: number) => String(n).padStart(2, '0');
const pad4 = (n: number) => String(n).padStart(4, '0');

function yearInfo(jy: number): { leap: number; gy: number; march: number } | null {
  if (jy < BREAKS[0] || jy >= BREAKS[BREAKS.length - 1]) return null;
  const gy = jy + 621;
  let leapJ = -14;
  let jp = BREAKS[0];
  let jump = 0;
  for (let i = 1; i < BREAKS.length; i++) {
    const jm = BREAKS[i];
    jump = jm - jp;
    if (jy < jm) break;
    leapJ += div(jump, 33) * 8 + div(mod(jump, 33), 4);
    jp = jm;
  }
  let n = jy - jp;
  leapJ += div(n, 33) * 8 + div(mod(n, 33) + 3, 4);
  if (mod(jump, 33) === 4 && jump - n === 4) leapJ += 1;
  const leapG = div(gy, 4) - div((div(gy, 100) + 1) * 3, 4) - 150;
  const march = 20 + leapJ - leapG;
  if (jump - n < 6) n = n - jump + div(jump + 4, 33) * 33;
  let leap = mod(mod(n + 1, 33) - 1, 4);
  if (leap === -1) leap = 4;
  return { leap, gy, march };
}

function gregorianToDay(gy: number, gm: number, gd: number): number {
  let d = div((gy + div(gm - 8, 6) + 100100) * 1461, 4) + div(153 * mod(gm + 9, 12) + 2, 5) + gd - 34840408;
  d = d - div(div(gy + 100100 + div(gm - 8, 6), 100) * 3, 4) + 752;
  return d;
}

function dayToGregorian(jdn: number): { year: number; month: number; day: number } {
  let j = 4 * jdn + 139361631;
  j = j + div(div(4 * jdn + 183187720, 146097) * 3, 4) * 4 - 3908;
  const i = div(mod(j, 1461), 4) * 5 + 308;
  const day = div(mod(i, 153), 5) + 1;
  const month = mod(div(i, 153), 12) + 1;
  return { year: div(j, 1461) - 100100 + div(8 - month, 6), month, day };
}

export function monthLength(year: number, month: number): number | null {
  const info = yearInfo(year);
  if (!info || month < 1 || month > 12) return null;
  return month <= 6 ? 31 : month <= 11 ? 30 : info.leap === 0 ? 30 : 29;
}

function jalaliToDay(d: JalaliDate): number | null {
  const info = yearInfo(d.year);
  const len = monthLength(d.year, d.month);
  if (!info || len === null || d.day < 1 || d.day > len) return null;
  return gregorianToDay(info.gy, 3, info.march) + (d.month - 1) * 31 - div(d.month, 7) * (d.month - 7) + d.day - 1;
}

function dayToJalali(jdn: number): JalaliDate | null {
  const gy = dayToGregorian(jdn).year;
  let jy = gy - 621;
  const info = yearInfo(jy);
  if (!info) return null;
  let k = jdn - gregorianToDay(gy, 3, info.march);
  if (k >= 0) {
    if (k <= 185) return { year: jy, month: 1 + div(k, 31), day: mod(k, 31) + 1 };
    k -= 186;
  } else {
    if (!yearInfo(jy - 1)) return null;
    jy -= 1;
    k += 179;
    if (info.leap === 1) k += 1;
  }
  return { year: jy, month: 7 + div(k, 30), day: mod(k, 30) + 1 };
}

function isValidGregorian(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const len = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1];
  return d <= len;
}

// ASCII digits, trimmed, "-" to "/"; then four digits, "/", one or two, "/", one or two.
function dateShape(text: string): [number, number, number] | null {
  const m = /^(\d{4})\/(\d{1,2})\/(\d{1,2})$/.exec(toLatinDigits(text).trim().replace(/-/g, '/'));
  return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
}

export function monthGrid(year: number, month: number, lang: Lang): MonthGrid | null {
  const days = monthLength(year, month);
  const first = days === null ? null : jalaliToDay({ year, month, day: 1 });
  if (days === null || first === null) return null;
  const sundayBased = (first + 1) % 7;
  const firstColumn = (sundayBased + 1) % 7;
  const local = (s: string) => (lang === 'en' ? s : toPersianDigits(s));
  return {
    days,
    firstColumn,
    weeks: Math.ceil((firstColumn + days) / 7),
    header: lang === 'fa' ? `${MONTHS_FA[month - 1]} ${toPersianDigits(String(year))}` : `${pad4(year)}/${pad2(month)}`,
    heads: HEADS[lang],
    dayLabels: Array.from({ length: days }, (_, i) => local(String(i + 1))),
  };
}

// The month `delta` months away, wrapping the year ("‹" and "›").
export function stepMonth(m: JalaliMonth, delta: number): JalaliMonth {
  const index = m.year * 12 + (m.month - 1) + delta;
  const year = Math.floor(index / 12);
  return { year, month: index - year * 12 + 1 };
}

// The Jalali years a typed date may fall in (Gregorian 1900 to 2121), as the core takes them.
const FIRST_INPUT_YEAR = 1279;
const LAST_INPUT_YEAR = 1499;

// The day a date field holds, as the Jalali date the core stores for it: the field is
// typed in the language's calendar, and a year of the years taken is the stored Jalali
// form in every language. Null when the core would refuse it.
export function fieldDate(value: string, lang: Lang): JalaliDate | null {
  const p = dateShape(value);
  if (!p) return null;
  const [y, m, d] = p;
  let day: JalaliDate | null;
  if (lang === 'fa' || y <= LAST_INPUT_YEAR)
    day = jalaliToDay({ year: y, month: m, day: d }) === null ? null : { year: y, month: m, day: d };
  else day = isValidGregorian(y, m, d) ? dayToJalali(gregorianToDay(y, m, d)) : null;
  return day && day.year >= FIRST_INPUT_YEAR && day.year <= LAST_INPUT_YEAR ? day : null;
}

// The month the picker opens on: in Persian the field's year and month when the value
// starts with four digits and a month from 1 to 12; in English and Arabic the month of the
// field's full Gregorian date; otherwise today's month.
export function openingMonth(value: string, lang: Lang, today: JalaliDate): JalaliMonth {
  const fallback = { year: today.year, month: today.month };
  if (lang !== 'fa') {
    const d = fieldDate(value, lang);
    return d ? { year: d.year, month: d.month } : fallback;
  }
  const m = /^(\d{4})\/(\d{1,2})(?!\d)/.exec(toLatinDigits(value).trim().replace(/-/g, '/'));
  if (!m) return fallback;
  const year = Number(m[1]);
  const month = Number(m[2]);
  return month >= 1 && month <= 12 && yearInfo(year) ? { year, month } : fallback;
}

// What choosing a day writes into the field: stored Jalali text in Persian, the equal
// Gregorian yyyy/mm/dd in English and Arabic.
export function pickedText(day: JalaliDate, lang: Lang): string {
  const stored = `${pad4(day.year)}/${pad2(day.month)}/${pad2(day.day)}`;
  const n = lang === 'fa' ? null : jalaliToDay(day);
  if (n === null) return stored;
  const g = dayToGregorian(n);
  return `${pad4(g.year)}/${pad2(g.month)}/${pad2(g.day)}`;
}
