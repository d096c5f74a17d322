// The first-run flow: language, the three legal documents, appearance and currency, one
// full-screen step at a time. What is stored and whether it is accepted is decided by
// the core; this screen only collects the choices.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp, type Accent, type FontSize, type Lang, type Theme } from '../../../web/src/app/context';
import { list } from '../../../web/src/app/i18n';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import './firstrun.css';

export interface FirstRunState {
  languageChosen: boolean;
  legalAccepted: boolean;
  onboarded: boolean;
}

type Step = 'lang' | 'legal' | 'appear' | 'currency';
const STEPS: Step[] = ['lang', 'legal', 'appear', 'currency'];

// Picking a language reloads the page in it; this mark, kept for the tab's session, brings
// the flow back to the language step after that reload so a mis-tap can still be changed.
// It is cleared when the user confirms with ✓.
const LANG_PENDING = 'veldo.firstRun.langPending';

function langPending(): boolean {
  try {
    return sessionStorage.getItem(LANG_PENDING) === '1';
  } catch {
    return false;
  }
}

function setLangPending(on: boolean) {
  try {
    if (on) sessionStorage.setItem(LANG_PENDING, '1');
    else sessionStorage.removeItem(LANG_PENDING);
  } catch {
    /* without session storage the flow simply moves on after the reload */
  }
}

export function FirstRun({ initial, onDone }: { initial: FirstRunState; onDone: () => void }) {
  const { lang } = useApp();
  // With a language already stored (and confirmed) the flow starts at the legal documents.
  const resume = initial.languageChosen && !initial.legalAccepted && langPending();
  const askLang = !initial.languageChosen || resume;
  const [step, setStep] = useState<Step>(askLang ? 'lang' : 'legal');
  const [picked, setPicked] = useState<Lang | null>(resume ? lang : null);
  const langStored = initial.languageChosen || picked !== null;
  const shown = STEPS.filter((s) => s !== 'lang' || askLang);

  return (
    <div class="firstrun" role="dialog" aria-modal="true">
      <div class="firstrun-glow" aria-hidden="true" />
      <div class={`firstrun-panel firstrun-at-${step}`}>
        {shown.length > 1 && (
          <ol class="firstrun-dots" aria-hidden="true">
            {shown.map((s) => (
              <li key={s} class={s === step ? 'is-on' : shown.indexOf(s) < shown.indexOf(step) ? 'is-done' : ''} />
            ))}
          </ol>
        )}
        {step === 'lang' && (
          <LanguageStep
            picked={picked}
            onPick={(l) => {
              setLangPending(true);
              setPicked(l);
            }}
            onNext={() => {
              setLangPending(false);
              setStep('legal');
            }}
          />
        )}
        {step === 'legal' && (
          <LegalStep onBack={langStored ? null : () => setStep('lang')} onNext={() => setStep('appear')} />
        )}
        {step === 'appear' && <AppearanceStep onBack={() => setStep('legal')} onNext={() => setStep('currency')} />}
        {step === 'currency' && <CurrencyStep onBack={() => setStep('appear')} onDone={onDone} />}
      </div>
    </div>
  );
}

const LANGS: { code: Lang; key: string }[] = [
  { code: 'fa', key: 'langPick.fa' },
  { code: 'en', key: 'langPick.en' },
  { code: 'ar', key: 'langPick.ar' },
];

function LanguageStep({ picked, onPick, onNext }: { picked: Lang | null; onPick: (l: Lang) => void; onNext: () => void }) {
  const { msg, setLang, lang: current } = useApp();
  // Choosing applies the language at once: the core stores it and the page reloads in it,
  // coming back to this step; the same language again needs no reload.
  const choose = (lang: Lang) => {
    onPick(lang);
    if (lang !== current || picked === null) void setLang(lang);
  };
  return (
    <div class="firstrun-step firstrun-center">
      <div class="firstrun-mark" aria-hidden="true">
        <Icon name="warehouse" size={34} />
      </div>
      <h1 class="firstrun-brand">{msg('langPick.title')}</h1>
      <div class="firstrun-langs">
        {LANGS.map((l) => (
          <button
            key={l.code}
            type="button"
            class={`firstrun-lang${picked === l.code ? ' is-on' : ''}`}
            lang={l.code}
            dir={l.code === 'en' ? 'ltr' : 'rtl'}
            aria-pressed={picked === l.code}
            onClick={() => choose(l.code)}
          >
            {msg(l.key)}
          </button>
        ))}
      </div>
      <button
        type="button"
        class="btn btn-primary firstrun-confirm"
        disabled={picked === null}
        aria-label={msg('legal.continue')}
        onClick={() => picked !== null && onNext()}
      >
        {msg('langPick.confirm')}
      </button>
    </div>
  );
}

const DOCS = [
  { id: 'privacy', title: 'legal.privacyTitle', body: 'legal.privacyBody', accept: 'legal.acceptPrivacy' },
  { id: 'terms', title: 'legal.termsTitle', body: 'legal.termsBody', accept: 'legal.acceptTerms' },
  { id: 'cookies', title: 'legal.cookiesTitle', body: 'legal.cookiesBody', accept: 'legal.acceptCookies' },
] as const;
type DocId = (typeof DOCS)[number]['id'];

function LegalStep({ onBack, onNext }: { onBack: (() => void) | null; onNext: () => void }) {
  const { msg } = useApp();
  const [ticked, setTicked] = useState<Record<DocId, boolean>>({ privacy: false, terms: false, cookies: false });
  const [open, setOpen] = useState<DocId | null>(null);
  const busy = useRef(false);
  const all = ticked.privacy && ticked.terms && ticked.cookies;

  const submit = async () => {
    if (!all || busy.current) return;
    busy.current = true;
    const r = await call('firstRun.acceptLegal', { ...ticked });
    busy.current = false;
    if (r.ok) onNext();
    else toast(r.error, 'error');
  };

  return (
    <div class="firstrun-step">
      <h1 class="firstrun-title">{msg('legal.title')}</h1>
      <p class="firstrun-desc">{msg('legal.intro')}</p>
      <div class="legal-docs">
        {DOCS.map((d) => {
          const expanded = open === d.id;
          return (
            <section key={d.id} class={`legal-doc${expanded ? ' is-open' : ''}${ticked[d.id] ? ' is-ticked' : ''}`}>
              <button
                type="button"
                class="legal-doc-head"
                aria-expanded={expanded}
                onClick={() => setOpen(expanded ? null : d.id)}
              >
                <span class="legal-doc-state" aria-hidden="true">
                  {ticked[d.id] && <Icon name="check" size={14} />}
                </span>
                <span class="legal-doc-title">{msg(d.title)}</span>
                <span class="legal-doc-toggle">{msg(expanded ? 'legal.hide' : 'legal.read')}</span>
              </button>
              {expanded && (
                <div class="legal-doc-body">
                  {list(d.body).map((p, i) => (
                    <p key={i}>{p}</p>
                  ))}
                </div>
              )}
              <label class="legal-accept">
                <input
                  type="checkbox"
                  checked={ticked[d.id]}
                  onChange={(e) => setTicked({ ...ticked, [d.id]: (e.target as HTMLInputElement).checked })}
                />
                <span>{msg(d.accept)}</span>
              </label>
            </section>
          );
        })}
      </div>
      {!all && (
        <p class="firstrun-need" role="status">
          <Icon name="info" size={16} />
          {msg('legal.needAll')}
        </p>
      )}
      <div class="firstrun-actions">
        {onBack && (
          <button type="button" class="btn" onClick={onBack}>
            {msg('legal.back')}
          </button>
        )}
        <button type="button" class="btn btn-primary" aria-disabled={!all} onClick={() => void submit()}>
          {msg('legal.continue')}
        </button>
      </div>
    </div>
  );
}

const THEMES: { value: Theme; key: string; icon: string }[] = [
  { value: 'dark', key: 'legal.themeDark', icon: 'moon' },
  { value: 'light', key: 'legal.themeLight', icon: 'sun' },
];
const SIZES: { value: FontSize; key: string }[] = [
  { value: 's', key: 'legal.sizeSmall' },
  { value: 'm', key: 'legal.sizeMedium' },
  { value: 'l', key: 'legal.sizeLarge' },
];
const ACCENTS: Accent[] = ['silver', 'blue', 'gold', 'green'];

function AppearanceStep({ onBack, onNext }: { onBack: () => void; onNext: () => void }) {
  const { msg, view, setTheme, setFontSize, refreshSettings } = useApp();
  const setAccent = async (accent: Accent) => {
    const r = await call('settings.update', { accent });
    if (r.ok) await refreshSettings();
    else toast(r.error, 'error');
  };
  return (
    <div class="firstrun-step">
      <h1 class="firstrun-title">{msg('legal.appearTitle')}</h1>
      <p class="firstrun-desc">{msg('legal.appearDesc')}</p>

      <div class="appear-group">
        <h2>{msg('legal.themeTitle')}</h2>
        <div class="appear-options appear-themes">
          {THEMES.map((th) => (
            <button
              key={th.value}
              type="button"
              class={`appear-theme appear-theme-${th.value}${view.settings.theme === th.value ? ' is-on' : ''}`}
              aria-pressed={view.settings.theme === th.value}
              onClick={() => setTheme(th.value)}
            >
              <span class="appear-preview" aria-hidden="true">
                <span />
                <span />
                <span />
              </span>
              <span class="appear-label">
                <Icon name={th.icon} size={16} />
                {msg(th.key)}
              </span>
            </button>
          ))}
        </div>
      </div>

      <div class="appear-group">
        <h2>{msg('settings.fontTitle')}</h2>
        <div class="appear-options appear-sizes">
          {SIZES.map((s) => (
            <button
              key={s.value}
              type="button"
              class={`appear-size appear-size-${s.value}${view.settings.fontSize === s.value ? ' is-on' : ''}`}
              aria-pressed={view.settings.fontSize === s.value}
              onClick={() => setFontSize(s.value)}
            >
              <span class="appear-aa" aria-hidden="true">
                Aa
              </span>
              {msg(s.key)}
            </button>
          ))}
        </div>
      </div>

      <div class="appear-group">
        <h2>{msg('legal.accentTitle')}</h2>
        <div class="appear-options appear-accents">
          {ACCENTS.map((a) => (
            <button
              key={a}
              type="button"
              class={`appear-accent${view.accent === a ? ' is-on' : ''}`}
              data-swatch={a}
              aria-pressed={view.accent === a}
              onClick={() => void setAccent(a)}
            >
              <span class="appear-swatch" aria-hidden="true" />
              {msg(`settings.accent_${a}`)}
            </button>
          ))}
        </div>
      </div>

      <div class="firstrun-actions">
        <button type="button" class="btn" onClick={onBack}>
          {msg('legal.back')}
        </button>
        <button type="button" class="btn btn-primary" onClick={onNext}>
          {msg('legal.continue')}
        </button>
      </div>
    </div>
  );
}

interface CurrencyInfo {
  code: string;
  symbol: string;
  name: string;
}

function CurrencyStep({ onBack, onDone }: { onBack: () => void; onDone: () => void }) {
  const { msg } = useApp();
  const [currencies, setCurrencies] = useState<CurrencyInfo[]>([]);
  const [chosen, setChosen] = useState('');
  const busy = useRef(false);

  useEffect(() => {
    void call<{ currencies: CurrencyInfo[]; currency: string }>('i18n.catalog').then((r) => {
      if (!r.ok) return;
      setCurrencies(r.currencies);
      setChosen(r.currency);
    });
  }, []);

  const finish = async () => {
    if (!chosen || busy.current) return;
    busy.current = true;
    const r = await call('i18n.setCurrency', { code: chosen });
    busy.current = false;
    if (r.ok) onDone();
    else toast(r.error, 'error');
  };

  return (
    <div class="firstrun-step">
      <h1 class="firstrun-title">{msg('langPick.curTitle')}</h1>
      <p class="firstrun-desc">{msg('langPick.curDesc')}</p>
      <div class="currency-grid" role="radiogroup" aria-label={msg('langPick.curTitle')}>
        {currencies.map((c) => (
          <label key={c.code} class={`currency-option${chosen === c.code ? ' is-on' : ''}`}>
            <input
              type="radio"
              name="currency"
              value={c.code}
              checked={chosen === c.code}
              onChange={() => setChosen(c.code)}
            />
            <span class="currency-name">{c.name}</span>
            <span class="currency-code ltr">({c.code})</span>
          </label>
        ))}
      </div>
      <div class="firstrun-actions">
        <button type="button" class="btn" onClick={onBack}>
          {msg('legal.back')}
        </button>
        <button type="button" class="btn btn-primary" disabled={!chosen} onClick={() => void finish()}>
          {msg('langPick.done')}
        </button>
      </div>
    </div>
  );
}
