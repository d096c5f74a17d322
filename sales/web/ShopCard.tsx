// The shop card of Settings → General: the name, phone and invoice footer printed on
// every invoice and receipt (shop.get / shop.save).
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { msg } from '../../web/src/app/i18n';
import { fieldDigits } from '../../web/src/format/monthGrid';
import { toast } from '../../web/src/ui/toast';
import { useReadOnly } from '../../core/locks/web/roles';

interface ShopFields {
  name: string;
  phone: string;
  footer: string;
  footerShown: string;
}

export function ShopCard() {
  const [shop, setShop] = useState<ShopFields | null>(null);
  const { readonly, block } = useReadOnly();

  useEffect(() => {
    let live = true;
    void call<ShopFields>('shop.get').then((r) => {
      if (live && r.ok) setShop({ name: r.name, phone: r.phone, footer: r.footer, footerShown: r.footerShown });
    });
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    if (!shop || block()) return;
    const r = await call<ShopFields & { message: string }>('shop.save', { name: shop.name, phone: shop.phone, footer: shop.footer });
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    setShop({ name: r.name, phone: r.phone, footer: r.footer, footerShown: r.footerShown });
    toast(r.message);
  };

  const field = (key: 'name' | 'phone' | 'footer', value: string) => setShop((s) => (s ? { ...s, [key]: value } : s));

  return (
    <section class="card settings-card" data-card="shop">
      <h2 class="settings-card-title">{msg('shop.title')}</h2>
      {shop && (
        <>
          <input class="field" aria-label={msg('shop.namePh')} placeholder={msg('shop.namePh')} value={shop.name} readOnly={readonly} onInput={(e) => field('name', e.currentTarget.value)} />
          <input class="field" aria-label={msg('shop.phonePh')} placeholder={msg('shop.phonePh')} value={fieldDigits(shop.phone, document.documentElement.lang)} dir="ltr" inputMode="tel" readOnly={readonly} onInput={(e) => field('phone', e.currentTarget.value)} />
          <textarea class="field" rows={2} aria-label={msg('shop.footerPh')} placeholder={msg('shop.footerPh')} value={shop.footer} readOnly={readonly} onInput={(e) => field('footer', e.currentTarget.value)} />
          {!readonly && (
            <div class="settings-actions">
              <button type="button" class="btn btn-primary" onClick={() => void save()}>
                {msg('shop.save')}
              </button>
            </div>
          )}
        </>
      )}
    </section>
  );
}
