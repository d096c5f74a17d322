// The Cheques tab: the register form (not for viewers) and one window of the cheques as
// accounting.cheques orders and words them, each row with the controls its status
// allows: clear or pass into an account, bounce, edit under the row and delete while
// pending; record the collection of a bounced one. Excel, print and PDF of the list.
import { useState } from 'preact/hooks';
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
import { PartyField } from './PartyField';
import { useTodayField } from './useTodayField';
import './credit.css';
import { submit } from './useAccCall';

export interface ChequeRow {
  id: string; kind: 'received' | 'issued'; kindText: string; person: string;
  amount: number; amountText: string; due: string; dueField: string; remindText: string;
  bank: string; serial: string; serialText: string; description: string; date: string; dateField: string;
  status: string; statusText: string; tone: string; via: string; planned: boolean;
  canEdit: boolean; canDelete: boolean; canBounce: boolean; canSettle: boolean;
  settleLabel: string; deleteText: string;
}
interface ChequesView extends ListWindowReply {
  rows: ChequeRow[]; countText: string; accounts: AccountView[];
}

function ChequeForm({ done }: { done: () => void }) {
  const { msg } = useApp();
  const today = useTodayField();
  const [kind, setKind] = useState<'received' | 'issued'>('received');
  const [person, setPerson] = useState('');
  const [amount, setAmount] = useState('');
  const [dueDate, setDueDate] = useState('');
  const [remindDays, setRemindDays] = useState('3');
  const [date, setDate] = useState<string | null>(null);
  const [bank, setBank] = useState('');
  const [serial, setSerial] = useState('');
  const [description, setDescription] = useState('');
  const regDate = date ?? today;
  const go = async (e: Event) => {
    e.preventDefault();
    const body = { kind, person, amount, dueDate, remindDays, bank, serial, date: regDate, description };
    if (await submit('accounting.addCheque', body)) {
      setKind('received'); setRemindDays('3');
      setPerson(''); setAmount(''); setDueDate(''); setBank(''); setSerial(''); setDescription('');
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="cheque" onSubmit={go}>
      <h3>{msg('accounting.chNew')}</h3>
      <select class="field" value={kind} onChange={(e) => setKind(e.currentTarget.value as 'received' | 'issued')} aria-label={msg('accounting.chKind')}>
        <option value="received">{msg('accounting.chReceived')}</option>
        <option value="issued">{msg('accounting.chIssued')}</option>
      </select>
      <PartyField value={person} onChange={setPerson} placeholder={msg('accounting.namePh')} listId="ch-names" />
      <NumberInput decimal value={amount} onChange={setAmount} placeholder={msg('accounting.amountPh')} />
      <DatePicker value={dueDate} onChange={setDueDate} placeholder={msg('accounting.chDuePh')} />
      <Captioned text={msg('accounting.chRemindPh')}>
        <NumberInput value={remindDays} onChange={setRemindDays} placeholder={msg('accounting.chRemindPh')} />
      </Captioned>
      <Captioned text={msg('accounting.chRegDatePh')}>
        <DatePicker value={regDate} onChange={setDate} placeholder={msg('accounting.chRegDatePh')} />
      </Captioned>
      <input class="field" value={bank} onInput={(e) => setBank(e.currentTarget.value)} placeholder={msg('accounting.chBankPh')} />
      <input class="field" value={serial} onInput={(e) => setSerial(e.currentTarget.value)} placeholder={msg('accounting.chSerialPh')} />
      <input class="field" value={description} onInput={(e) => setDescription(e.currentTarget.value)} placeholder={msg('accounting.descPh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.chSubmit')}</button>
    </form>
  );
}

// The editable fields of a pending cheque, under its row.
function ChequeEdit({ row, done, cancel }: { row: ChequeRow; done: () => void; cancel: () => void }) {
  const { msg } = useApp();
  const [person, setPerson] = useState(row.person);
  const [amount, setAmount] = useState(String(row.amount));
  const [dueDate, setDueDate] = useState(row.dueField);
  const [date, setDate] = useState(row.dateField);
  const [bank, setBank] = useState(row.bank);
  const [serial, setSerial] = useState(row.serial);
  const [description, setDescription] = useState(row.description);
  const go = async (e: Event) => {
    e.preventDefault();
    const body = { id: row.id, person, amount, dueDate, bank, serial, date, description };
    if (await submit('accounting.editCheque', body)) done();
  };
  return (
    <form class="acc-form acc-row-form no-print" data-form="cheque-edit" onSubmit={go}>
      <strong>{msg('accounting.chEditTitle')}</strong>
      <PartyField value={person} onChange={setPerson} placeholder={msg('accounting.namePh')} listId={`ch-names-${row.id}`} />
      <Captioned text={msg('accounting.amountPh')}>
        <NumberInput decimal value={amount} onChange={setAmount} placeholder={msg('accounting.amountPh')} />
      </Captioned>
      <Captioned text={msg('accounting.chDuePh')}>
        <DatePicker value={dueDate} onChange={setDueDate} placeholder={msg('accounting.chDuePh')} />
      </Captioned>
      <Captioned text={msg('accounting.chRegDatePh')}>
        <DatePicker value={date} onChange={setDate} placeholder={msg('accounting.chRegDatePh')} />
      </Captioned>
      <input class="field" value={bank} onInput={(e) => setBank(e.currentTarget.value)} placeholder={msg('accounting.chBankPh')} />
      <input class="field" value={serial} onInput={(e) => setSerial(e.currentTarget.value)} placeholder={msg('accounting.chSerialPh')} />
      <input class="field" value={description} onInput={(e) => setDescription(e.currentTarget.value)} placeholder={msg('accounting.descPh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.save')}</button>
      <button type="button" class="btn" onClick={cancel}>{msg('common.cancel')}</button>
    </form>
  );
}

function ChequeItem({ row, accounts, readonly, editing, setEditing, done }: {
  row: ChequeRow; accounts: AccountView[]; readonly: boolean;
  editing: boolean; setEditing: (on: boolean) => void; done: () => void;
}) {
  const { msg } = useApp();
  const [accountId, setAccountId] = useState('');
  const settle = (action: 'done' | 'bounced') =>
    confirmDialog(msg(action === 'done' ? 'accounting.chConfirmDone' : 'accounting.chConfirmBounce'), () => {
      void submit('accounting.settleCheque', { id: row.id, accountId: pickedAccount(accounts, accountId), action }).then((r) => r && done());
    });
  const remove = () =>
    confirmDialog(row.deleteText, () => {
      void submit('accounting.deleteCheque', { id: row.id }).then((r) => r && done());
    }, msg('accounting.chDeleteYes'));
  const controls = !readonly && (row.canSettle || row.canBounce || row.canEdit || row.canDelete);
  return (
    <div class="acc-row" data-cheque={row.id} data-status={row.status}>
      <span class={`acc-badge acc-kind-${row.kind}`}>{row.kindText}</span>
      <strong class="acc-amount">{row.amountText}</strong>
      <strong>{row.person}</strong>
      <span>{msg('accounting.chDue')}: {row.due}</span>
      {row.remindText && <span class="acc-muted">{row.remindText}</span>}
      {row.bank && <span class="acc-muted">{msg('accounting.chBank')}: {row.bank}</span>}
      {row.serial && <span class="acc-muted">{msg('accounting.chSerial')}: {row.serialText}</span>}
      {row.description && <span class="acc-muted">{row.description}</span>}
      <span class={`acc-badge acc-tone-${row.tone}`} data-status-text>{row.statusText}</span>
      {row.via && <span class="acc-muted">{row.via}</span>}
      {controls && (
        <span class="acc-form acc-controls no-print">
          {row.canSettle && (
            <>
              <AccountPick accounts={accounts} value={accountId} onChange={setAccountId} label={msg('accounting.chAccountPh')} />
              <button type="button" class="btn btn-primary" onClick={() => settle('done')}>{row.settleLabel}</button>
            </>
          )}
          {row.canBounce && <button type="button" class="btn" onClick={() => settle('bounced')}>{msg('accounting.chBounce')}</button>}
          {row.canEdit && (
            <button type="button" class="btn" aria-expanded={editing} onClick={() => setEditing(!editing)}>{msg('accounting.chEditTitle')}</button>
          )}
          {row.canDelete && <button type="button" class="btn btn-danger" onClick={remove}>{msg('accounting.chDelete')}</button>}
        </span>
      )}
      {editing && !readonly && row.canEdit && (
        <ChequeEdit row={row} cancel={() => setEditing(false)} done={() => { setEditing(false); done(); }} />
      )}
    </div>
  );
}

export function ChequesTab({ revision }: TabProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const { view, setOffset, done } = useListView<ChequesView>('accounting.cheques', revision);
  const [editing, setEditing] = useState('');
  return (
    <div class="acc-tab">
      {!readonly && <ChequeForm done={done} />}
      {view && (
        <section class="card" data-section="cheques">
          <ListHead
            title={msg('accounting.chList')}
            countText={view.countText}
            count={view.count}
            list="cheques"
            empty={{ title: msg('accounting.chEmptyTitle'), hint: msg('accounting.chEmptyHint') }}
          />
          {view.rows.map((row) => (
                <ChequeItem
                  key={row.id}
                  row={row}
                  accounts={view.accounts}
                  readonly={readonly}
                  editing={editing === row.id}
                  setEditing={(on) => setEditing(on ? row.id : '')}
              done={done}
            />
          ))}
          <Pager window={view} onPage={setOffset} name="cheques" />
        </section>
      )}
    </div>
  );
}
