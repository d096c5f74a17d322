// The guided tour: a card at the bottom of the screen that walks through the main pages,
// opening each one as its step is shown. A step whose page is not built or is hidden is
// left out. Finishing or skipping ends the tour in the core (shop name, onboarded mark).
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { list } from '../../../web/src/app/i18n';
import type { PageKey } from '../../../web/src/app/pages';
import { isBuilt } from '../../../web/src/app/screens';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import './tour.css';

interface StepText {
  t: string;
  d: string;
}

// The page each step of `tour.steps` opens, in the catalog's order; the seventh step is
// the outflows tab of History.
const TARGETS: { page: PageKey; histTab?: string }[] = [
  { page: 'home' },
  { page: 'products' },
  { page: 'services' },
  { page: 'inventory' },
  { page: 'hall' },
  { page: 'history' },
  { page: 'history', histTab: 'outs' },
  { page: 'accounting' },
  { page: 'settings' },
];

export function Tour({ onClose }: { onClose: () => void }) {
  const app = useApp();
  const [index, setIndex] = useState(0); // 0 is the welcome step
  const [shopName, setShopName] = useState('');
  const [numbers, setNumbers] = useState<string[]>([]);
  const busy = useRef(false);

  const steps = useMemo(() => {
    const texts = list<StepText>('tour.steps');
    return TARGETS.map((target, i) => ({ ...target, text: texts[i] })).filter(
      (s) => s.text && isBuilt(s.page) && !app.isHidden(s.page),
    );
  }, [app.isHidden]);
  const total = steps.length + 1;

  useEffect(() => {
    void call<{ shopName: string; numbers: string[] }>('tour.state').then((r) => {
      if (!r.ok) return;
      setShopName(r.shopName);
      setNumbers(r.numbers);
    });
  }, []);

  // Each step opens the page it describes.
  useEffect(() => {
    const step = steps[index - 1];
    if (!step) return;
    app.navigate(step.page, step.histTab ? { tab: step.histTab } : undefined);
  }, [index]);

  const finish = async () => {
    if (busy.current) return;
    busy.current = true;
    const r = await call('tour.finish', { shopName });
    busy.current = false;
    if (!r.ok) toast(r.error, 'error');
    onClose();
  };

  const next = () => (index + 1 < total ? setIndex(index + 1) : void finish());
  const step = steps[index - 1];
  const num = (n: number) => numbers[n] ?? '';

  return (
    <div class="tour" role="dialog" aria-live="polite" aria-label={app.msg('tour.welcomeT')}>
      <div class="tour-card">
        <div class="tour-progress" aria-hidden="true">
          <span style={{ inlineSize: `${((index + 1) / total) * 100}%` }} />
        </div>
        <div class="tour-top">
          <span class="tour-icon" aria-hidden="true">
            <Icon name={step ? iconOf(step.page) : 'spark'} size={20} />
          </span>
          <div class="tour-text">
            <h2>{step ? step.text.t : app.msg('tour.welcomeT')}</h2>
            <p>{step ? step.text.d : app.msg('tour.welcomeD')}</p>
          </div>
          {numbers.length > 0 && (
            <span class="tour-count">
              {num(index + 1)} / {num(total)}
            </span>
          )}
        </div>
        {!step && (
          <input
            class="field tour-shop"
            type="text"
            value={shopName}
            placeholder={app.msg('tour.shopPh')}
            aria-label={app.msg('tour.shopPh')}
            maxLength={120}
            onInput={(e) => setShopName((e.target as HTMLInputElement).value)}
            onKeyDown={(e) => e.key === 'Enter' && next()}
          />
        )}
        <div class="tour-actions">
          <button type="button" class="btn tour-skip" onClick={() => void finish()}>
            {app.msg('tour.skip')}
          </button>
          <span class="tour-spacer" />
          <button type="button" class="btn" disabled={index === 0} onClick={() => setIndex(index - 1)}>
            {app.msg('tour.back')}
          </button>
          <button type="button" class="btn btn-primary" onClick={next}>
            {app.msg(index === 0 ? 'tour.start' : 'tour.next')}
          </button>
        </div>
      </div>
    </div>
  );
}

const ICONS: Partial<Record<PageKey, string>> = {
  home: 'home',
  products: 'box',
  services: 'spark',
  inventory: 'warehouse',
  hall: 'layers',
  history: 'history',
  accounting: 'coins',
  settings: 'gear',
};

function iconOf(page: PageKey): string {
  return ICONS[page] ?? 'info';
}
