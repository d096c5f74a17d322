// The Expenses tab: the form that records an expense paid from an account, and the list
// (newest first, one window at a time) with its exports and, per row, edit fields under
// the row and delete. Viewers see the list only.
import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { loadToday } from '../../web/src/ui/today';
import { useReadOnly } from '../../core/locks/web/roles';
import type { TabProps } from './AccountingPage';
import type { AccountView } from './AccountsTab';
import { ListHead, useListView } from './AccountingList';
import { submit } from './useAccCall';
import './expenses.css';

interface ExpenseRow {
  id: string;
  title: string;
  amount: number;
  amountText: string;
  accountId: string;
  accountName: string;
  date: string;
  dateField: string;
  description: string;
}

interface ExpensesView extends ListWindowReply {
  rows: ExpenseRow[];
  countText: string;
  accounts: AccountView[];
}

interface Fields {
  title: string;
  amount: string;
  accountId: string;
  date: string;
  description: string;
}

// The fields an expense is typed in, for the new one and for an edit. The account shown
// is the one chosen, else the first: the choice is never empty.
function ExpenseFields({ fields, set, accounts }: { fields: Fields; set: (f: Partial<Fields>) => void; accounts: AccountView[] }) {
  const { msg } = useApp();
  return (
    <>
      <input class="field" value={fields.title} onInput={(e) => set({ title: e.currentTarget.value })} placeholder={msg('accounting.expTitlePh')} aria-label={msg('accounting.expTitleHead')} />
      <NumberInput decimal value={fields.amount} onChange={(amount) => set({ amount })} placeholder={msg('accounting.amountPh')} aria-label={msg('accounting.amountPh')} />
      <select class="field" value={fields.accountId || accounts[0]?.id || ''} onChange={(e) => set({ accountId: e.currentTarget.value })} aria-label={msg('accounting.accountPh')} title={msg('accounting.accountPh')}>
        {accounts.map((a) => (
          <option key={a.id} value={a.id}>{a.name} ({a.balanceText})</option>
        ))}
      </select>
      <DatePicker value={fields.date} onChange={(date) => set({ date })} placeholder={msg('accounting.datePh')} aria-label={msg('accounting.datePh')} />
      <input class="field" value={fields.description} onInput={(e) => set({ description: e.currentTarget.value })} placeholder={msg('accounting.descPh')} aria-label={msg('accounting.expNotesHead')} />
    </>
  );
}

function useFields(initial: Fields): [Fields, (f: Partial<Fields>) => void, (f: Fields) => void] {
  const [fields, setFields] = useState(initial);
  return [fields, (f) => setFields((old) => ({ ...old, ...f })), setFields];
}

const body = (f: Fields, accounts: AccountView[]) => ({ ...f, accountId: f.accountId || accounts[0]?.id || '' });

function NewExpense({ accounts, done }: { accounts: AccountView[]; done: () => void }) {
  const { msg } = useApp();
  const [fields, set, reset] = useFields({ title: '', amount: '', accountId: '', date: '', description: '' });
  useEffect(() => {
    let live = true;
    void loadToday().then((t) => live && t && set({ date: fields.date || t.text }));
    return () => { live = false; };
  }, []);
  const go = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.addExpense', body(fields, accounts))) {
      reset({ title: '', amount: '', accountId: fields.accountId, date: fields.date, description: '' });
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="new-expense" onSubmit={go}>
      <h3>{msg('accounting.expNew')}</h3>
      <ExpenseFields fields={fields} set={set} accounts={accounts} />
      <button type="submit" class="btn btn-primary">{msg('accounting.expSubmit')}</button>
    </form>
  );
}

function EditExpense({ row, accounts, close }: { row: ExpenseRow; accounts: AccountView[]; close: (saved: boolean) => void }) {
  const { msg } = useApp();
  // An account deleted since leaves the choice on the first one.
  const known = accounts.some((a) => a.id === row.accountId);
  const [fields, set] = useFields({
    title: row.title,
    amount: String(row.amount),
    accountId: known ? row.accountId : '',
    date: row.dateField,
    description: row.description,
  });
  const save = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.editExpense', { id: row.id, ...body(fields, accounts) })) close(true);
  };
  return (
    <form class="acc-form exp-edit" data-form="edit-expense" onSubmit={save} aria-label={msg('accounting.expEditTitle')}>
      <strong class="exp-edit-title">{msg('accounting.expEditTitle')}</strong>
      <ExpenseFields fields={fields} set={set} accounts={accounts} />
      <button type="submit" class="btn btn-primary">{msg('accounting.save')}</button>
      <button type="button" class="btn" onClick={() => close(false)}>{msg('common.cancel')}</button>
    </form>
  );
}

export function ExpensesTab({ revision }: TabProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const { view, setOffset, done } = useListView<ExpensesView>('accounting.expenses', revision);
  const [editing, setEditing] = useState('');
  const remove = (row: ExpenseRow) =>
    confirmDialog(msg('accounting.expDeleteConfirm'), () => {
      void submit('accounting.deleteExpense', { id: row.id }).then(done);
    }, msg('accounting.expDelete'));

  if (!view) return null;
  return (
    <div class="acc-tab exp-tab">
      {!readonly && <NewExpense accounts={view.accounts} done={done} />}
      <section class="card" data-list="expenses">
        <ListHead
          title={msg('accounting.expList')}
          countText={view.countText}
          count={view.count}
          list="expenses"
          empty={{ title: msg('accounting.expEmptyTitle'), hint: msg('accounting.expEmptyHint') }}
        />
        {view.rows.map((r) => (
          <div class="acc-row" key={r.id} data-expense={r.title}>
            <strong>{r.title}</strong>
            <span class="acc-big acc-owes">{r.amountText}</span>
            <span class="acc-badge">{r.accountName || '—'}</span>
            <span class="acc-muted">{r.date}</span>
            {r.description && <span class="acc-muted">{r.description}</span>}
            {!readonly && (
              <span class="exp-actions no-print">
                <button type="button" class="btn" aria-expanded={editing === r.id} onClick={() => setEditing(editing === r.id ? '' : r.id)}>
                  {msg('accounting.expEditTitle')}
                </button>
                <button type="button" class="btn" onClick={() => remove(r)}>{msg('accounting.expDelete')}</button>
              </span>
            )}
            {editing === r.id && (
              <EditExpense
                row={r}
                accounts={view.accounts}
                close={(saved) => {
                  setEditing('');
                  if (saved) done();
                }}
              />
            )}
          </div>
        ))}
        <Pager window={view} onPage={setOffset} name="expenses" />
      </section>
    </div>
  );
}
