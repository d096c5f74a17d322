// The field for every amount and quantity. It shows the raw value grouped by thousands (in
// Persian digits in Persian and Arabic) and hands the raw value — ASCII digits and at most
// one point — to the form on every key press. Left to right and right-aligned everywhere.
import type { JSX } from 'preact';
import { useApp } from '../app/context';
import { displayNumber, readNumber } from '../format/numberInput';
import { caretAfter, significantBefore } from './numberCaret';
import './ui.css';

type InputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onInput' | 'type' | 'placeholder'>;

export interface NumberInputProps extends InputProps {
  value: string | number | null | undefined;
  onChange: (raw: string) => void;
  decimal?: boolean;
  placeholder?: string;
}

export function NumberInput({ value, onChange, decimal = false, placeholder, class: className, ...rest }: NumberInputProps) {
  const { lang } = useApp();
  const mode = decimal ? 'decimal' : 'integer';
  const raw = value === null || value === undefined ? '' : String(value);
  const shown = displayNumber(readNumber(raw, mode), mode, lang);

  const onInput = (ev: JSX.TargetedEvent<HTMLInputElement, Event>) => {
    const el = ev.currentTarget;
    const typed = el.value;
    const caret = el.selectionStart ?? typed.length;
    const next = readNumber(typed, mode);
    const nextShown = displayNumber(next, mode, lang);
    // Rewrite the field at once: when the raw value did not change (a rejected key) the
    // form would not redraw, and the stray character would stay.
    el.value = nextShown;
    const at = caretAfter(nextShown, significantBefore(typed, caret));
    try {
      el.setSelectionRange(at, at);
    } catch {
      // fields that are not focused refuse a selection; nothing to keep then
    }
    if (next !== raw) onChange(next);
  };

  return (
    <input
      {...rest}
      type="text"
      inputMode={decimal ? 'decimal' : 'numeric'}
      dir="ltr"
      autoComplete="off"
      class={`field num-input ${className ?? ''}`}
      value={shown}
      placeholder={placeholder}
      onInput={onInput}
    />
  );
}
