// A form field with its name shown above it: for the fields that start filled (a count,
// today's date), whose placeholder is then hidden.
import type { ComponentChildren } from 'preact';

export function Captioned({ text, children }: { text: string; children: ComponentChildren }) {
  return (
    <label class="acc-field">
      <span class="acc-caption">{text}</span>
      {children}
    </label>
  );
}
