// What the number input shows for its raw value and how typed text becomes the raw value
// again. Runs on every key press, so it lives in the page; the core holds the same rules
// and both are checked against core/i18n/cases/input_cases.json.

export type NumberMode = 'integer' | 'decimal';
export type Lang = 'fa' | 'en' | 'ar';

const PERSIAN_DIGITS = '۰۱۲۳۴۵۶۷۸۹';
const ARABIC_INDIC_DIGITS = '٠١٢٣٤٥٦٧٨٩';

function digitsOnly(text: string): string {
  return text.replace(/[^0-9]/g, '');
}

function grouped(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// Persian and Arabic show Persian digits with "٬" between thousands and "٫" before the fraction.
function localMarks(ascii: string, lang: Lang): string {
  if (lang === 'en') return ascii;
  return ascii.replace(/[0-9,.]/g, (c) => (c === ',' ? '٬' : c === '.' ? '٫' : PERSIAN_DIGITS[Number(c)]));
}

// The raw value as the field shows it: integer digits grouped by thousands and, in decimal
// mode when the raw value has a point, the point and at most 4 fraction digits. Empty shows
// empty; a lone point shows "0.".
export function displayNumber(raw: string, mode: NumberMode, lang: Lang): string {
  const point = raw.indexOf('.');
  const intPart = point < 0 ? raw : raw.slice(0, point);
  let shown = grouped(digitsOnly(intPart));
  if (mode === 'decimal' && point >= 0) {
    shown = (shown || '0') + '.' + digitsOnly(raw.slice(point + 1)).slice(0, 4);
  }
  return localMarks(shown, lang);
}

// What was typed back to the raw value: separators and blanks go, Persian and Arabic-Indic
// digits (an Arabic keyboard's) become ASCII and "٫" a point; integer mode keeps only
// digits, decimal mode the digits before the first point and, after one point, all
// further digits. The core reads every raw value this gives as Number() does.
export function readNumber(typed: string, mode: NumberMode): string {
  let out = '';
  let seenPoint = false;
  for (const ch of typed) {
    const persian = PERSIAN_DIGITS.indexOf(ch);
    const arabic = ARABIC_INDIC_DIGITS.indexOf(ch);
    if (ch >= '0' && ch <= '9') out += ch;
    else if (persian >= 0) out += String(persian);
    else if (arabic >= 0) out += String(arabic);
    else if ((ch === '.' || ch === '٫') && mode === 'decimal' && !seenPoint) {
      out += '.';
      seenPoint = true;
    }
  }
  return out;
}
