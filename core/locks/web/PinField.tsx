// A password field for a PIN: it keeps digits only (Persian digits typed become ASCII)
// and at most `max` of them.
import type { JSX, Ref } from 'preact';
import { pinDigits } from './pinText';

type InputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'onInput' | 'type' | 'maxLength'>;

export interface PinFieldProps extends InputProps {
  value: string;
  onValue: (value: string) => void;
  max: number;
  onEnter?: () => void;
  inputRef?: Ref<HTMLInputElement>;
}

export function PinField({ value, onValue, max, onEnter, inputRef, class: className, ...rest }: PinFieldProps) {
  return (
    <input
      {...rest}
      ref={inputRef}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      dir="ltr"
      class={`field lock-pin ${className ?? ''}`}
      value={value}
      onInput={(e) => {
        const el = e.currentTarget;
        const next = pinDigits(el.value, max);
        // Rewrite at once: a refused key leaves the value unchanged, so no redraw would drop it.
        el.value = next;
        if (next !== value) onValue(next);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && onEnter) {
          e.preventDefault();
          onEnter();
        }
      }}
    />
  );
}
