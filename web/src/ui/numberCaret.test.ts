import { expect, it } from 'vitest';
import { displayNumber, readNumber } from '../format/numberInput';
import { caretAfter, significantBefore } from './numberCaret';

// Typing into the middle of a grouped number: the caret stays right after the typed digit.
it.each([
  // typed text, caret after typing, lang, mode, expected shown, expected caret
  ['1,2345', 3, 'en', 'integer', '12,345', 2], // typed "2" after "1,": caret stays after it
  ['12345,678', 5, 'en', 'integer', '12,345,678', 6],
  ['۱٬۲۳۴۵', 3, 'fa', 'integer', '۱۲٬۳۴۵', 2],
  ['1,234.5', 7, 'en', 'decimal', '1,234.5', 7],
  ['x12', 1, 'en', 'integer', '12', 0], // a rejected letter leaves the caret where it was
] as const)('%s', (typed, caret, lang, mode, shownExpected, caretExpected) => {
  const shown = displayNumber(readNumber(typed, mode), mode, lang);
  expect(shown).toBe(shownExpected);
  expect(caretAfter(shown, significantBefore(typed, caret))).toBe(caretExpected);
});
