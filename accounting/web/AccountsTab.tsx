// The Accounts tab: a new account, a transfer, a manual deposit or withdrawal, and the
// list with delete buttons. Viewers see the list only.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { toast } from '../../web/src/ui/toast';
import { useReadOnly } from '../../core/locks/web/roles';
import type { TabProps } from './AccountingPage';
import { submit } from './useAccCall';

export interface AccountView {
  id: string;
  name: string;
  actor: string;
  balance: number;
  balanceText: string;
}

export function AccountsTab({ revision }: TabProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [accounts, setAccounts] = useState<AccountView[]>([]);
  const [reload, setReload] = useState(0);
  const [name, setName] = useState('');
  const [opening, setOpening] = useState('');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [moveAmount, setMoveAmount] = useState('');
  const [mode, setMode] = useState<'deposit' | 'withdraw'>('deposit');
  const [adjustId, setAdjustId] = useState('');
  const [adjustAmount, setAdjustAmount] = useState('');

  useEffect(() => {
    void call<{ accounts: AccountView[] }>('accounting.accounts').then((r) => {
      if (r.ok) setAccounts(r.accounts);
      else toast(r.error, 'error');
    });
  }, [revision, reload]);
  const done = () => setReload((n) => n + 1);
  const options = accounts.map((a) => (
    <option key={a.id} value={a.id}>
      {a.name} ({a.balanceText})
    </option>
  ));

  const create = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.createAccount', { name, opening })) {
      setName('');
      setOpening('');
      done();
    }
  };
  const move = (e: Event) => {
    e.preventDefault();
    const f = accounts.find((a) => a.id === from);
    const t = accounts.find((a) => a.id === to);
    const run = async () => {
      if (await submit('accounting.transfer', { from, to, amount: moveAmount })) {
        setMoveAmount('');
        done();
      }
    };
    if (!f || !t || from === to) return void run();
    void call<{ text: string }>('accounting.transferQuestion', { from, to, amount: moveAmount }).then((r) => {
      if (r.ok) confirmDialog(r.text, () => void run());
      else toast(r.error, 'error');
    });
  };
  const adjust = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.adjustAccount', { id: adjustId || accounts[0]?.id, amount: adjustAmount, mode })) {
      setAdjustAmount('');
      done();
    }
  };
  const remove = (a: AccountView) =>
    confirmDialog(`${msg('accounting.acctDelete')} «${a.name}»؟`, () => {
      void submit('accounting.deleteAccount', { id: a.id }).then((r) => r && done());
    });

  return (
    <div class="acc-tab">
      {!readonly && (
        <>
          <form class="card acc-form" data-form="new-account" onSubmit={create}>
            <h3>{msg('accounting.acctNew')}</h3>
            <input class="field" value={name} onInput={(e) => setName(e.currentTarget.value)} placeholder={msg('accounting.acctNamePh')} />
            <NumberInput decimal value={opening} onChange={setOpening} placeholder={msg('accounting.acctOpeningPh')} />
            <button type="submit" class="btn btn-primary">
              {msg('accounting.acctCreate')}
            </button>
          </form>
          <form class="card acc-form" data-form="transfer" onSubmit={move}>
            <h3>{msg('accounting.accMoveTitle')}</h3>
            <select class="field" value={from} onChange={(e) => setFrom(e.currentTarget.value)} aria-label={msg('accounting.accMoveFrom')}>
              <option value="">{msg('accounting.accMoveFrom')}</option>
              {options}
            </select>
            <select class="field" value={to} onChange={(e) => setTo(e.currentTarget.value)} aria-label={msg('accounting.accMoveTo')}>
              <option value="">{msg('accounting.accMoveTo')}</option>
              {options}
            </select>
            <NumberInput decimal value={moveAmount} onChange={setMoveAmount} placeholder={msg('accounting.amountPh')} />
            <button type="submit" class="btn btn-primary">
              {msg('accounting.accMoveSubmit')}
            </button>
          </form>
          <form class="card acc-form" data-form="adjust" onSubmit={adjust}>
            <h3>{msg('accounting.accAdjustTitle')}</h3>
            <p class="acc-muted">{msg('accounting.accAdjustHint')}</p>
            <select class="field" value={mode} onChange={(e) => setMode(e.currentTarget.value as 'deposit' | 'withdraw')}>
              <option value="deposit">{msg('accounting.accDeposit')}</option>
              <option value="withdraw">{msg('accounting.accWithdraw')}</option>
            </select>
            <select class="field" value={adjustId} onChange={(e) => setAdjustId(e.currentTarget.value)}>
              {options}
            </select>
            <NumberInput decimal value={adjustAmount} onChange={setAdjustAmount} placeholder={msg('accounting.amountPh')} />
            <button type="submit" class="btn btn-primary">
              {msg('accounting.accAdjustSubmit')}
            </button>
          </form>
        </>
      )}
      <section class="card" data-list="accounts">
        <h3>{msg('accounting.acctList')}</h3>
        <p class="acc-muted">{msg('accounting.acctTeamHint')}</p>
        {accounts.map((a) => (
          <div class="acc-row" key={a.id} data-account={a.name}>
            <strong>{a.name}</strong>
            {a.actor && <span class="acc-muted">• {a.actor}</span>}
            <span class="acc-big">{a.balanceText}</span>
            {!readonly && (
              <button type="button" class="btn" onClick={() => remove(a)}>
                {msg('accounting.acctDelete')}
              </button>
            )}
          </div>
        ))}
      </section>
    </div>
  );
}
