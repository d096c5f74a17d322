// Language and currency. A language applies at once (the core reloads every page in it);
// a different currency is confirmed first, since recorded amounts are not converted.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp, type Lang } from '../../../web/src/app/context';
import { confirmDialog } from '../../../web/src/ui/confirm';
import { toast } from '../../../web/src/ui/toast';

// Each language is named in itself.
const LANGS: { key: Lang; name: string }[] = [
  { key: 'fa', name: 'فارسی' },
  { key: 'en', name: 'English' },
  { key: 'ar', name: 'العربية' },
];

interface Currency {
  code: string;
  symbol: string;
  name: string;
}

export function LanguageCard() {
  const { msg, lang, setLang, currency: bootCurrency } = useApp();
  const [currencies, setCurrencies] = useState<Currency[]>([]);
  const [currency, setCurrency] = useState(bootCurrency);

  useEffect(() => {
    void call<{ currencies: Currency[]; currency: string }>('i18n.catalog').then((r) => {
      if (!r.ok) return;
      setCurrencies(r.currencies);
      setCurrency(r.currency);
    });
  }, []);

  const pickCurrency = (code: string) => {
    if (code === currency) return;
    confirmDialog(msg('settings.curConfirm'), async () => {
      const r = await call<{ currency: string }>('i18n.setCurrency', { code });
      if (r.ok) setCurrency(r.currency);
      else toast(r.error, 'error');
    });
  };

  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('settings.langTitle')}</h2>
      <div class="settings-segment">
        {LANGS.map((l) => (
          <button
            key={l.key}
            type="button"
            lang={l.key}
            aria-pressed={lang === l.key}
            class={`settings-seg${lang === l.key ? ' is-active' : ''}`}
            onClick={() => {
              if (l.key !== lang) void setLang(l.key);
            }}
          >
            {l.name}
          </button>
        ))}
      </div>
      <div class="settings-field">
        <span class="settings-label">{msg('settings.curTitle')}</span>
        <p class="muted settings-note">{msg('settings.curNote')}</p>
        <div class="settings-chips">
          {currencies.map((c) => (
            <button
              key={c.code}
              type="button"
              aria-pressed={currency === c.code}
              class={`settings-chip${currency === c.code ? ' is-active' : ''}`}
              onClick={() => pickCurrency(c.code)}
            >
              {c.name}
            </button>
          ))}
        </div>
      </div>
    </section>
  );
}
