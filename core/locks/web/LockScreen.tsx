// The lock screen: over everything while the program is locked. The app PIN unlocks; a
// forgotten PIN can be replaced by the recovery code, which removes the PIN altogether.
// Every answer is the core's (a wrong entry, or the wait after too many).
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import { loadLocksState, setLocked } from './lockState';
import { PinField } from './PinField';
import { APP_PIN_MAX, RECOVERY_TYPED_MAX, recoveryChars } from './pinText';
import './locks.css';

type Mode = 'pin' | 'recovery';

export function LockScreen() {
  const { msg } = useApp();
  const [mode, setMode] = useState<Mode>('pin');
  const [value, setValue] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
  }, [mode]);

  const switchTo = (next: Mode) => {
    setMode(next);
    setValue('');
    setError('');
  };

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    const r =
      mode === 'pin'
        ? await call('locks.unlock', { pin: value.trim() })
        : await call('locks.recover', { code: value.trim() });
    setBusy(false);
    if (r.ok) {
      setLocked(false);
      void loadLocksState(); // a recovery also removed the PIN
      return;
    }
    setError(r.error);
    setValue('');
    if (mode === 'recovery') toast(r.error, 'error');
    field.current?.focus();
  };

  const title = mode === 'pin' ? msg('pin.enter') : msg('pin.recoveryTitle');
  return (
    <div class="lock-screen" role="dialog" aria-modal="true" aria-labelledby="lock-title">
      <form
        class="lock-box card"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <span class="lock-icon" aria-hidden="true">
          <Icon name="lock" size={28} />
        </span>
        <h1 id="lock-title" class="lock-title">
          {title}
        </h1>
        {mode === 'pin' ? (
          <PinField
            inputRef={field}
            value={value}
            onValue={setValue}
            max={APP_PIN_MAX}
            aria-label={title}
            aria-invalid={error !== ''}
          />
        ) : (
          <input
            ref={field}
            type="text"
            class="field lock-code ltr"
            dir="ltr"
            autoComplete="off"
            spellcheck={false}
            maxLength={RECOVERY_TYPED_MAX}
            placeholder={msg('pin.recoveryPh')}
            aria-label={msg('pin.recoveryPh')}
            aria-invalid={error !== ''}
            value={value}
            onInput={(e) => {
              const el = e.currentTarget;
              const next = recoveryChars(el.value);
              el.value = next;
              setValue(next);
            }}
          />
        )}
        {error && (
          <p class="lock-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" class="btn btn-primary lock-submit" disabled={busy}>
          {msg('pin.unlock')}
        </button>
        <button type="button" class="lock-link" onClick={() => switchTo(mode === 'pin' ? 'recovery' : 'pin')}>
          {mode === 'pin' ? msg('pin.forgot') : msg('pin.recoveryBack')}
        </button>
      </form>
    </div>
  );
}
