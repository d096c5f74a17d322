// Reminders: the start-up reminder notification on or off, start at login (in the
// program's own window only; its state is read from the desktop) and a test notification.
import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../../web/src/app/context';
import { autostartEnabled, isDesktop, sendDesktopNotification, setAutostart } from '../../../web/src/host';
import { toast } from '../../../web/src/ui/toast';
import { usePref } from '../../../web/src/usePref';
import { REMIND_ON_PREF } from '../../shell/web/startupDigest';

export function RemindersCard() {
  const { msg } = useApp();
  const desktop = isDesktop();
  const [autoStart, setAutoStart] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [remindOn, setRemindOn] = usePref<boolean>(REMIND_ON_PREF, true);

  useEffect(() => {
    if (desktop) void autostartEnabled().then(setAutoStart);
  }, [desktop]);

  const switchAutoStart = async (on: boolean) => {
    setBusy(true);
    const r = await setAutostart(on);
    setBusy(false);
    if (r.ok) setAutoStart(r.enabled);
    else toast(r.error, 'error');
  };

  const testNotification = async () => {
    const result = await sendDesktopNotification('Veldo', msg('settings.testToast'));
    if (result === 'sent') toast(msg('settings.remindTestOk'), 'success');
    else toast(msg(result === 'denied' ? 'settings.remindDenied' : 'settings.remindUnsupported'), 'error');
  };

  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('settings.remindTitle')}</h2>
      <label class="settings-check">
        <input type="checkbox" checked={remindOn} onChange={(e) => setRemindOn(e.currentTarget.checked)} />
        <span>{msg('settings.remindOn')}</span>
      </label>
      {desktop && (
        <label class="settings-check">
          <input
            type="checkbox"
            checked={autoStart === true}
            disabled={busy}
            onChange={(e) => void switchAutoStart(e.currentTarget.checked)}
          />
          <span>
            {msg('settings.autoStart')}
            <small class="settings-desc">{msg('settings.autoStartDesc')}</small>
          </span>
        </label>
      )}
      <div class="settings-actions">
        <button type="button" class="btn" onClick={() => void testNotification()}>
          {msg('settings.remindTest')}
        </button>
      </div>
    </section>
  );
}
