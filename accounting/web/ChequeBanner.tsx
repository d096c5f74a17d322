// The shell's cheque banner: how many cheques are near due (and how many of them are
// overdue), worded by accounting.chequeBanner, with a button that opens Accounting on the
// Cheques tab. Not shown on the Accounting page nor in seller mode (the core also answers
// 0 there, and while the cheques section is locked or the cheque reminders are off).
// Closing the restock banner hides it until the page changes.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { changeTouches, onDataChange } from '../../web/src/events';
import { useApp } from '../../web/src/app/context';
import { msg } from '../../web/src/app/i18n';
import { onBannersClosed } from '../../web/src/ui/bannerClose';
import { Icon } from '../../web/src/ui/icons';
import { isSeller } from '../../core/locks/web/roles';
import '../../web/src/ui/ui.css';

// What is near due moves with the cheques and with the reminder switches.
const CHEQUE_READS = { stores: ['cheques', 'settings'], keys: ['veldo:notifcfg'] };

export function ChequeBanner() {
  const app = useApp();
  const [banner, setBanner] = useState<{ count: number; text: string } | null>(null);
  const [closedOn, setClosedOn] = useState<string | null>(null);
  const seller = isSeller();
  useEffect(() => {
    if (seller) return;
    let live = true;
    const load = () =>
      call<{ count: number; overdue: number; text: string }>('accounting.chequeBanner').then((r) => {
        if (live && r.ok) setBanner({ count: r.count, text: r.text });
      });
    void load();
    const off = onDataChange((change) => {
      if (changeTouches(change, CHEQUE_READS)) void load();
    });
    return () => {
      live = false;
      off();
    };
  }, [seller]);
  useEffect(() => onBannersClosed(() => setClosedOn(app.page)), [app.page]);
  // A new page shows the banner again.
  useEffect(() => {
    if (closedOn !== null && closedOn !== app.page) setClosedOn(null);
  }, [app.page, closedOn]);
  if (seller || !banner || banner.count <= 0 || app.page === 'accounting' || closedOn === app.page) return null;
  return (
    <div class="hint-banner cheque-banner" role="status">
      <span class="hint-icon">
        <Icon name="info" size={18} />
      </span>
      <span class="hint-text">{banner.text}</span>
      <button type="button" class="btn btn-primary" onClick={() => app.navigate('accounting', { tab: 'cheques' })}>
        {msg('app.lowView')}
      </button>
    </div>
  );
}
