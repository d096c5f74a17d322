// Keeps the caret of a number field in place while the field is regrouped on every key
// press: what counts is how many digits (and decimal points) stand before it.

const SIGNIFICANT = /[0-9۰-۹٠-٩.٫]/;

export function significantBefore(text: string, caret: number): number {
  let count = 0;
  for (const ch of text.slice(0, caret)) if (SIGNIFICANT.test(ch)) count++;
  return count;
}

// The caret position in the shown text after the same number of digits and points.
export function caretAfter(shown: string, count: number): number {
  if (count <= 0) return 0;
  let seen = 0;
  let i = 0;
  for (const ch of shown) {
    i += ch.length;
    if (SIGNIFICANT.test(ch) && ++seen === count) return i;
  }
  return shown.length;
}
