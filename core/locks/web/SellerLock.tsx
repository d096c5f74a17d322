// Leaving seller mode, and the view that stands in for a page sellers may not see
// (Accounting, Settings): the note, a PIN field when an app PIN exists and the exit
// button. The core checks the PIN; the page reloads into the admin's view.
import { useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import { useLockInfo } from './lockState';
import { PinField } from './PinField';
import { NEW_PIN_LENGTH } from './pinText';
import { reloadSoon, useReadOnly } from './roles';
import './locks.css';

export function SellerExit({ hasPin }: { hasPin: boolean }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  if (readonly) return null;

  const exit = async () => {
    if (busy) return;
    setBusy(true);
    const r = await call('locks.exitSeller', hasPin ? { pin } : {});
    if (!r.ok) {
      setBusy(false);
      setPin('');
      toast(r.error, 'error');
      return;
    }
    reloadSoon();
  };

  return (
    <div class="lock-inline">
      {hasPin ? (
        <PinField
          value={pin}
          onValue={setPin}
          max={NEW_PIN_LENGTH}
          placeholder={msg('role.pinPh')}
          aria-label={msg('role.pinPh')}
          onEnter={() => void exit()}
        />
      ) : (
        <p class="muted settings-note">{msg('role.noPin')}</p>
      )}
      <button type="button" class="btn btn-primary" disabled={busy} onClick={() => void exit()}>
        {msg('role.exit')}
      </button>
    </div>
  );
}

export function SellerLockView() {
  const { msg } = useApp();
  const { hasPin } = useLockInfo();
  return (
    <section class="card lock-card seller-lock">
      <span class="lock-icon" aria-hidden="true">
        <Icon name="lock" size={24} />
      </span>
      <p class="lock-card-text">{msg('role.locked')}</p>
      <SellerExit hasPin={hasPin} />
    </section>
  );
}
