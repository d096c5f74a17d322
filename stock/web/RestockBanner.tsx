// The shell's restock banner: how many products with a minimum are at or below it, a
// button that opens the Inventory page and a close button that hides the banner until
// the interface is next loaded (and the other banners until the page changes). Not shown
// while the Inventory page is open.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { changeTouches, onDataChange } from '../../web/src/events';
import { useApp } from '../../web/src/app/context';
import { msg } from '../../web/src/app/i18n';
import { closeBanners } from '../../web/src/ui/bannerClose';
import { Icon } from '../../web/src/ui/icons';
import '../../web/src/ui/ui.css';

// What is low moves with the products' stock.
const RESTOCK_READS = { stores: ['products', 'transactions'] };

let closed = false;  // until the interface is next loaded

export function RestockBanner() {
  const app = useApp();
  const [restock, setRestock] = useState<{ count: number; text: string } | null>(null);
  const [hidden, setHidden] = useState(closed);
  useEffect(() => {
    let live = true;
    const load = () =>
      call<{ count: number; text: string }>('stock.restock').then((r) => {
        if (live && r.ok) setRestock({ count: r.count, text: r.text });
      });
    void load();
    const off = onDataChange((change) => {
      if (changeTouches(change, RESTOCK_READS)) void load();
    });
    return () => {
      live = false;
      off();
    };
  }, []);
  if (hidden || !restock || restock.count <= 0 || app.page === 'inventory') return null;
  return (
    <div class="hint-banner restock-banner" role="status">
      <span class="hint-icon">
        <Icon name="info" size={18} />
      </span>
      <span class="hint-text">{restock.text}</span>
      <button type="button" class="btn btn-primary" onClick={() => app.navigate('inventory')}>
        {msg('app.lowView')}
      </button>
      <button
        type="button"
        class="hint-close"
        aria-label={msg('common.close')}
        title={msg('common.close')}
        onClick={() => {
          closed = true;
          setHidden(true);
          closeBanners();
        }}
      >
        <Icon name="close" size={16} />
      </button>
    </div>
  );
}
