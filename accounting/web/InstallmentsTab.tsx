// The Installments tab: the plan form (not for viewers) with the products the stock side
// offers, and one window of the plans as accounting.plans words them (it puts right the
// instalments whose cheque was cleared elsewhere before answering). One account choice
// above the plans serves every collection. Each plan has its sheet (print, PDF); the list
// its Excel, print and PDF.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { useReadOnly } from '../../core/locks/web/roles';
import type { TabProps } from './AccountingPage';
import type { AccountView } from './AccountsTab';
import { AccountPick, pickedAccount } from './AccountPick';
import { Captioned } from './Captioned';
import { ListHead, useListView } from './AccountingList';
import { ListExports } from './ListExports';
import { PartyField } from './PartyField';
import { useTodayField } from './useTodayField';
import { submit } from './useAccCall';
import './credit.css';

interface Instalment {
  id: string; n: number; nText: string; due: string; amountText: string;
  status: string; statusText: string; overdue: boolean; canCollect: boolean;
}
interface Plan {
  id: string; kind: 'receivable' | 'payable'; kindText: string; person: string; productText: string;
  grandText: string; perText: string; mode: 'ledger' | 'cheque'; modeText: string; finished: boolean;
  installs: Instalment[];
}
interface PlansView extends ListWindowReply {
  plans: Plan[]; countText: string; accounts: AccountView[];
}

const SHEET_OPS = { doc: 'accounting.planSheet', pdf: 'accounting.planSheetPdf' };

function PlanForm({ done }: { done: () => void }) {
  const { msg } = useApp();
  const today = useTodayField();
  const [person, setPerson] = useState('');
  const [kind, setKind] = useState<'receivable' | 'payable'>('receivable');
  const [total, setTotal] = useState('');
  const [count, setCount] = useState('');
  const [intervalDays, setIntervalDays] = useState('30');
  const [markup, setMarkup] = useState('');
  const [startDate, setStartDate] = useState('');
  const [date, setDate] = useState<string | null>(null);
  const [mode, setMode] = useState<'ledger' | 'cheque'>('ledger');
  const [productId, setProductId] = useState('');
  const [qty, setQty] = useState('');
  const [description, setDescription] = useState('');
  const [products, setProducts] = useState<{ id: string; label: string }[]>([]);
  useEffect(() => {
    void call<{ products: { id: string; label: string }[] }>('accounting.planProducts').then((r) => {
      if (r.ok) setProducts(r.products);
    });
  }, []);
  const regDate = date ?? today;
  const go = async (e: Event) => {
    e.preventDefault();
    const body: Record<string, unknown> = { person, kind, total, count, intervalDays, startDate, markup, mode, date: regDate, description };
    if (productId) Object.assign(body, { productId, qty });
    if (await submit('accounting.createPlan', body)) {
      setPerson(''); setTotal(''); setCount(''); setMarkup(''); setDescription(''); setProductId(''); setQty('');
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="plan" onSubmit={go}>
      <h3>{msg('accounting.insTitle')}</h3>
      <p class="acc-muted">{msg('accounting.insHint')}</p>
      <PartyField value={person} onChange={setPerson} placeholder={msg('accounting.namePh')} listId="ins-names" />
      <select class="field" value={kind} onChange={(e) => setKind(e.currentTarget.value as 'receivable' | 'payable')} aria-label={msg('accounting.chKind')}>
        <option value="receivable">{msg('accounting.insKindR')}</option>
        <option value="payable">{msg('accounting.insKindP')}</option>
      </select>
      <NumberInput decimal value={total} onChange={setTotal} placeholder={msg('accounting.insTotalPh')} />
      <NumberInput value={count} onChange={setCount} placeholder={msg('accounting.insCountPh')} />
      <Captioned text={msg('accounting.insIntervalPh')}>
        <NumberInput value={intervalDays} onChange={setIntervalDays} placeholder={msg('accounting.insIntervalPh')} />
      </Captioned>
      <NumberInput decimal value={markup} onChange={setMarkup} placeholder={msg('accounting.insMarkupPh')} />
      <DatePicker value={startDate} onChange={setStartDate} placeholder={msg('accounting.insStartPh')} />
      <Captioned text={msg('accounting.chRegDatePh')}>
        <DatePicker value={regDate} onChange={setDate} placeholder={msg('accounting.chRegDatePh')} />
      </Captioned>
      <select class="field" value={mode} onChange={(e) => setMode(e.currentTarget.value as 'ledger' | 'cheque')} aria-label={msg('accounting.insMode')}>
        <option value="ledger">{msg('accounting.insModeLedger')}</option>
        <option value="cheque">{msg('accounting.insModeCheque')}</option>
      </select>
      <select class="field acc-product" value={productId} onChange={(e) => setProductId(e.currentTarget.value)} aria-label={msg('accounting.insProductPh')}>
        <option value="">{msg('accounting.insProductPh')}</option>
        {products.map((p) => <option key={p.id} value={p.id}>{p.label}</option>)}
      </select>
      {productId && <NumberInput decimal value={qty} onChange={setQty} placeholder={msg('accounting.insQtyPh')} />}
      <input class="field" value={description} onInput={(e) => setDescription(e.currentTarget.value)} placeholder={msg('accounting.descPh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.insSubmit')}</button>
    </form>
  );
}

function PlanItem({ plan, readonly, collect }: { plan: Plan; readonly: boolean; collect: (i: Instalment) => void }) {
  const { msg } = useApp();
  return (
    <div class="acc-plan" data-plan={plan.id} data-person={plan.person}>
      <div class="acc-plan-head">
        <span class={`acc-badge acc-kind-${plan.kind}`}>{plan.kindText}</span>
        <strong>{plan.person}</strong>
        {plan.productText && <span>{plan.productText}</span>}
        <span>{msg('accounting.insGrand')}: <strong class="acc-amount">{plan.grandText}</strong></span>
        <span class="acc-muted">({plan.perText})</span>
        <span class="acc-badge">{plan.modeText}</span>
        {plan.finished && <span class="acc-badge acc-tone-success">{msg('accounting.insDone')}</span>}
        <ListExports ops={SHEET_OPS} body={{ id: plan.id }} label={msg('accounting.insSheet')} name={`sheet-${plan.id}`} />
      </div>
      {plan.installs.map((i) => (
        <div class="acc-row" key={i.id} data-install={i.n} data-status={i.status}>
          <span class="acc-badge">{msg('accounting.insNo')} {i.nText}</span>
          <span>{i.due}</span>
          <strong class="acc-amount">{i.amountText}</strong>
          {i.overdue && <span class="acc-badge acc-tone-danger">{msg('accounting.insOverdue')}</span>}
          <span class={`acc-badge ${i.status === 'done' ? 'acc-tone-success' : 'acc-tone-neutral'}`} data-status-text>{i.statusText}</span>
          {i.canCollect && !readonly && (
            <button type="button" class="btn btn-primary no-print" onClick={() => collect(i)}>{msg('accounting.insSettle')}</button>
          )}
        </div>
      ))}
    </div>
  );
}

export function InstallmentsTab({ revision }: TabProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const { view, setOffset, done } = useListView<PlansView>('accounting.plans', revision);
  const [accountId, setAccountId] = useState('');
  const collect = (i: Instalment) =>
    confirmDialog(msg('accounting.insSettleConfirm'), () => {
      const body = { id: i.id, accountId: pickedAccount(view?.accounts ?? [], accountId) };
      void submit('accounting.collectInstallment', body).then((r) => r && done());
    });
  return (
    <div class="acc-tab">
      {!readonly && <PlanForm done={done} />}
      {view && (
        <section class="card" data-section="plans">
          <ListHead
            title={msg('accounting.insPlans')}
            countText={view.countText}
            count={view.count}
            list="plans"
            empty={{ title: msg('accounting.insEmpty'), hint: msg('accounting.insHint') }}
          />
          {view.count > 0 && (
            <>
              {!readonly && (
                <div class="acc-form no-print">
                  <AccountPick accounts={view.accounts} value={accountId} onChange={setAccountId} label={msg('accounting.accountPh')} />
                </div>
              )}
              {view.plans.map((p) => <PlanItem key={p.id} plan={p} readonly={readonly} collect={collect} />)}
            </>
          )}
          <Pager window={view} onPage={setOffset} name="plans" />
        </section>
      )}
    </div>
  );
}
