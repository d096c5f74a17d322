// The page's key-press formatting must agree with the core: both read this table.
import { describe, expect, it } from 'vitest';
import cases from '../../../core/i18n/cases/input_cases.json';
import { displayNumber, readNumber, type Lang, type NumberMode } from './numberInput';
import { fieldDate, monthGrid, openingMonth, pickedText, stepMonth, type JalaliDate } from './monthGrid';

const LANGS: Lang[] = ['fa', 'en', 'ar'];

function jalali(text: string): JalaliDate {
  const [year, month, day] = text.split('/').map(Number);
  return { year, month, day };
}

function stored(d: JalaliDate | null): string | null {
  return d && `${d.year}/${String(d.month).padStart(2, '0')}/${String(d.day).padStart(2, '0')}`;
}

describe('number input', () => {
  it('shows raw values as the core does', () => {
    expect(cases.numberInput.display.length).toBeGreaterThan(0);
    for (const c of cases.numberInput.display)
      for (const lang of LANGS)
        expect(displayNumber(c.raw, c.mode as NumberMode, lang), `${c.raw} ${c.mode} ${lang}`).toBe(
          c.shown[lang],
        );
  });

  it('reads typed text back to the raw value', () => {
    for (const c of cases.numberInput.read)
      expect(readNumber(c.typed, c.mode as NumberMode), `${c.typed} ${c.mode}`).toBe(c.raw);
  });

  // The core's reader takes what the page sends and refuses the rest; wherever it takes a
  // text without a sign, the field reads that text as the same number.
  it('agrees with the core on the numbers typed', () => {
    expect(cases.numberInput.typed.length).toBeGreaterThan(0);
    for (const c of cases.numberInput.typed) {
      if (c.value === null || /^[\s]*[-+−]/.test(c.typed)) continue;
      expect(Number(readNumber(c.typed, 'decimal')), c.typed).toBe(c.value);
    }
  });
});

describe('date picker', () => {
  const picker = cases.datePicker;

  it('builds the month grid', () => {
    expect(picker.grids.length).toBeGreaterThan(0);
    for (const c of picker.grids)
      for (const lang of LANGS) {
        const g = monthGrid(c.year, c.month, lang);
        expect(g, `${c.year}/${c.month}`).not.toBeNull();
        expect({
          days: g!.days,
          firstColumn: g!.firstColumn,
          weeks: g!.weeks,
          header: g!.header,
          heads: g!.heads,
          labels: g!.dayLabels.join(' '),
        }).toEqual({
          days: c.days,
          firstColumn: c.firstColumn,
          weeks: c.weeks,
          header: c.header[lang],
          heads: picker.heads[lang],
          labels: c.labels[lang],
        });
      }
    for (const [year, month] of picker.invalidGrids) expect(monthGrid(year, month, 'fa')).toBeNull();
  });

  it('steps months, reads field values and writes picked days', () => {
    for (const c of picker.step)
      expect(stepMonth({ year: c.from[0], month: c.from[1] }, c.delta)).toEqual({ year: c.to[0], month: c.to[1] });
    for (const c of picker.fieldDate)
      expect(stored(fieldDate(c.value, c.lang as Lang)), `${c.value} ${c.lang}`).toBe(c.date);
    for (const c of picker.openingMonth)
      expect(openingMonth(c.value, c.lang as Lang, jalali(c.today)), `${c.value} ${c.lang}`).toEqual({
        year: c.month[0],
        month: c.month[1],
      });
    for (const c of picker.picked) expect(pickedText(jalali(c.date), c.lang as Lang)).toBe(c.text);
  });
});
