// What the PIN and recovery-code fields keep of a key press. The core checks every
// entry; these only keep the fields to the characters an entry can have.
import { readNumber } from '../../../web/src/format/numberInput';

export const APP_PIN_MAX = 12; // the lock screen accepts longer entries; a PIN is 4 digits
export const NEW_PIN_LENGTH = 4;
export const RECOVERY_LENGTH = 16;

// Digits only (Persian digits become ASCII), at most `max`.
export function pinDigits(typed: string, max: number): string {
  return readNumber(typed, 'integer').slice(0, max);
}

// A pasted code may be grouped ("F72E A3F3 3F3D 1281") or much longer than the code, so
// the field itself takes this many characters and the length is bounded after cleaning.
export const RECOVERY_TYPED_MAX = 64;

// A–Z and 0–9 only (Persian and Arabic-Indic digits as ASCII), upper-cased, at most the
// length of a recovery code: blanks, dashes and other marks go before the length is cut.
export function recoveryChars(typed: string): string {
  // Filtered before upper-casing: some letters upper-case into Latin ones ("ß" → "SS").
  return typed
    .replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[^A-Za-z0-9]/g, '')
    .toUpperCase()
    .slice(0, RECOVERY_LENGTH);
}

// The code as it is shown to be written down: groups of four.
export function groupCode(code: string): string {
  return (code.match(/.{1,4}/g) ?? []).join(' ');
}
