// Discount coupons: the form that creates one (not for viewers) and the list in stored
// order with each coupon's state, value, cap, expiry and what it has done on sales so
// far. Codes, checks, dates and figures are the core's (crm.coupon*); creating, closing,
// reopening and deleting are undoable.
import { useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useOpView } from '../../web/src/useOpView';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { toast } from '../../web/src/ui/toast';
import { useReadOnly } from '../../core/locks/web/roles';
import { submit } from '../../accounting/web/useAccCall';
import './campaigns.css';

type Kind = 'pct' | 'amount';
interface CouponRow {
  code: string; kind: Kind; active: boolean; valueText: string; capText: string; expires: string;
  expiresText: string; note: string; uses: number; usesText: string; salesText: string; discountText: string;
}

const EMPTY = { code: '', kind: 'pct' as Kind, value: '', cap: '', expires: '', note: '' };

function CouponForm({ saved }: { saved: () => void }) {
  const { msg } = useApp();
  const [form, setForm] = useState(EMPTY);
  const set = (patch: Partial<typeof EMPTY>) => setForm((f) => ({ ...f, ...patch }));
  const random = async () => {
    const r = await call<{ code: string }>('crm.couponCode');
    if (!r.ok) return toast(r.error, 'error');
    set({ code: r.code });
  };
  const create = async (e: Event) => {
    e.preventDefault();
    const body = { ...form, cap: form.kind === 'pct' ? form.cap : '' };
    if (await submit('crm.couponAdd', body)) {
      setForm(EMPTY);
      saved();
    }
  };
  return (
    <form class="campaigns-form" data-form="coupon" onSubmit={create}>
      <div class="campaigns-row">
        <input class="field ltr" dir="ltr" value={form.code} placeholder={msg('crm.cpFormCode')} aria-label={msg('crm.cpFormCode')}
          autoComplete="off" onInput={(e) => set({ code: e.currentTarget.value })} />
        <button type="button" class="btn" onClick={random}>{msg('crm.cpGen')}</button>
      </div>
      <div class="campaigns-row" role="radiogroup">
        {(['pct', 'amount'] as Kind[]).map((k) => (
          <label class="campaigns-choice" key={k}>
            <input type="radio" name="coupon-kind" checked={form.kind === k} onChange={() => set({ kind: k })} />
            {msg(k === 'pct' ? 'crm.cpKindPct' : 'crm.cpKindAmount')}
          </label>
        ))}
      </div>
      <div class="campaigns-row">
        <NumberInput decimal value={form.value} onChange={(value) => set({ value })}
          placeholder={msg(form.kind === 'pct' ? 'crm.cpValuePct' : 'crm.cpValueAmt')}
          aria-label={msg(form.kind === 'pct' ? 'crm.cpValuePct' : 'crm.cpValueAmt')} />
        {form.kind === 'pct' && (
          <NumberInput decimal value={form.cap} onChange={(cap) => set({ cap })} placeholder={msg('crm.cpCap')}
            aria-label={msg('crm.cpCap')} />
        )}
        <DatePicker value={form.expires} onChange={(expires) => set({ expires })} placeholder={msg('crm.cpExpires')}
          aria-label={msg('crm.cpExpires')} />
      </div>
      <input class="field campaigns-note" value={form.note} maxLength={200} placeholder={msg('crm.cpNote')} aria-label={msg('crm.cpNote')}
        onInput={(e) => set({ note: e.currentTarget.value })} />
      <button type="submit" class="btn btn-primary">{msg('crm.cpAdd')}</button>
    </form>
  );
}

export function CouponCard({ revision }: { revision: number }) {
  const { msg } = useApp();
  const { readonly, block } = useReadOnly();
  const [view, reload] = useOpView<{ coupons: CouponRow[] }>('crm.coupons', {}, [revision]);
  const list = view?.coupons ?? null;

  const toggle = async (c: CouponRow) => {
    if (await submit('crm.couponActive', { code: c.code, active: !c.active })) reload();
  };
  const remove = (c: CouponRow) => {
    if (block()) return;
    confirmDialog(msg('crm.cpDelConfirm'), () => {
      void submit('crm.couponDelete', { code: c.code }).then((r) => r && reload());
    });
  };

  if (!list) return null;
  return (
    <div class="card campaigns" data-card="coupons">
      <h2>{msg('crm.couponTitle')}</h2>
      {list.length > 0 && <p class="muted campaigns-hint">{msg('crm.cpHint')}</p>}
      {!readonly && <CouponForm saved={reload} />}
      {list.length === 0 && (
        <p class="muted"><b>{msg('crm.cpNone')}</b> — {msg('crm.cpHint')}</p>
      )}
      {list.map((c) => (
        <div class="coupon-row" key={c.code} data-coupon={c.code} data-active={String(c.active)}>
          <div class="campaigns-row">
            <b class="ltr coupon-code" dir="ltr">{c.code}</b>
            <span class={`badge ${c.active ? 'badge-success' : 'badge-danger'}`}>
              {msg(c.active ? 'crm.cpActive' : 'crm.cpClosed')}
            </span>
            <span class="coupon-value">{c.valueText}{c.capText && ` (${c.capText})`}</span>
            {c.expiresText && <span>{msg('crm.cpExpires')}: <span class="ltr">{c.expiresText}</span></span>}
            {!readonly && (
              <span class="campaigns-actions">
                <button type="button" class="btn" onClick={() => toggle(c)}>
                  {msg(c.active ? 'crm.cpCloseBtn' : 'crm.cpOpenBtn')}
                </button>
                <button type="button" class="btn btn-danger" onClick={() => remove(c)}>{msg('crm.cpDelete')}</button>
              </span>
            )}
          </div>
          <div class="campaigns-row muted coupon-usage">
            <span>{c.usesText}× {msg('crm.cpUses')}</span>
            <span>{msg('crm.cpSales')}: {c.salesText}</span>
            <span>{msg('crm.cpDiscount')}: <bdi>{c.discountText}</bdi></span>
            {c.note && <span>{c.note}</span>}
          </div>
        </div>
      ))}
    </div>
  );
}
