// The Parties tab: the sub-view buttons (the list and the loyalty club). The list view
// holds the debtors report with its CSV, print and PDF, the
// settled parties, the settlement, manual debt and add-party forms (not for viewers),
// the searchable list with its row forms, and the newest settlements and manual records.
// Everything shown comes computed from accounting.parties, one window of each long list
// (the persons as searched and tagged, the debtors, the settled) with a pager; the forms'
// name choices come from accounting.names as the user types. The saved views are the
// interface preference veldo:ui:clubviews, changed through accounting.saveView/deleteView.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { debounceGuard } from '../../web/src/ui/debounce';
import { toast } from '../../web/src/ui/toast';
import { usePref } from '../../web/src/usePref';
import { useReadOnly } from '../../core/locks/web/roles';
import type { TabProps } from './AccountingPage';
import type { AccountView } from './AccountsTab';
import { appleTouch, sendMessage, sendResultKey } from './sendMessage';
import { AddPersonForm } from './AddPersonForm';
import { ClubView } from '../../crm/web/ClubView';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { submit } from './useAccCall';
import { ListExports, listOps } from './ListExports';

interface Buckets { b0Text: string; b1Text: string; b2Text: string; b3Text: string; b0: number; b1: number; b2: number; b3: number }
interface Debtor {
  name: string; customerNoText: string; receivable: boolean; amountText: string; phone: string; note: string;
  settleDue: string; settleRemindText: string; lastActivity: string; aging: Buckets;
}
interface Person {
  name: string; customerNoText: string; balance: number; amountText: string; phone: string; note: string;
  region: string; settleDue: string; noMsg: boolean; tags: string[];
}
// One window of the persons (personsOffset…), of the debtors (inside `debtors`) and of the
// settled parties (settledOffset…); `count` is every person.
interface PartiesView {
  persons: Person[]; count: number; countText: string; tags: string[];
  personsOffset: number; personsLimit: number; personsCount: number; personsWindowText: string;
  debtors: ListWindowReply & { rows: Debtor[]; countText: string; anyOwes: boolean; totals: Buckets; totalReceivableText: string };
  settled: { name: string; lastActivity: string }[];
  settledOffset: number; settledLimit: number; settledCount: number; settledWindowText: string;
  payments: { id: string; person: string; receive: boolean; amountText: string; account: string; date: string; description: string }[];
  paymentsCount: number;
  paymentsCountText: string;
  debts: { id: string; person: string; receivable: boolean; amountText: string; date: string; description: string }[];
  accounts: AccountView[];
}

const BUCKETS = ['b0', 'b1', 'b2', 'b3'] as const;

type Offsets = { persons: number; debtors: number; settled: number };
const FIRST: Offsets = { persons: 0, debtors: 0, settled: 0 };

// A window of the reply under `prefix` (personsOffset, personsLimit, …).
function windowOf(view: PartiesView, prefix: 'persons' | 'settled'): ListWindowReply {
  return { offset: view[`${prefix}Offset`], limit: view[`${prefix}Limit`], count: view[`${prefix}Count`], windowText: view[`${prefix}WindowText`] };
}

function ContactForm({ name, phone, note, done }: { name: string; phone: string; note: string; done: () => void }) {
  const { msg } = useApp();
  const [ph, setPh] = useState(phone);
  const [nt, setNt] = useState(note);
  const go = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.setContact', { name, phone: ph, note: nt })) done();
  };
  return (
    <form class="acc-form no-print" data-form="contact" onSubmit={go}>
      <input class="field" value={ph} onInput={(e) => setPh(e.currentTarget.value)} placeholder={msg('accounting.phonePh')} />
      <input class="field" value={nt} onInput={(e) => setNt(e.currentTarget.value)} placeholder={msg('club.notePh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.save')}</button>
    </form>
  );
}

function DebtorsReport({ view, readonly, done, onPage }: { view: PartiesView; readonly: boolean; done: () => void; onPage: (offset: number) => void }) {
  const { msg } = useApp();
  const [editing, setEditing] = useState('');
  const d = view.debtors;
  const remind = async (name: string) => {
    const r = await call<{ text: string; link: string }>('accounting.reminder', { name, appleTouch: appleTouch() });
    if (!r.ok) return toast(r.error, 'error');
    const sent = await sendMessage(r.text, r.link);
    toast(msg(sendResultKey(sent, 'accounting.reminded')), sent === 'failed' ? 'error' : undefined);
  };
  return (
    <section class="card" data-section="debtors">
      <h3>
        {msg('accounting.debtorsTitle')} <span class={`acc-badge${d.anyOwes ? ' acc-owes' : ''}`}>{d.countText}</span>
      </h3>
      <ListExports ops={listOps('debtors')} name="debtors" />
      {d.rows.length === 0 && <p class="acc-muted">{msg('accounting.debtorsEmpty')}</p>}
      {d.rows.map((r) => (
        <div class="acc-row" key={r.name} data-debtor={r.name}>
          <span>#{r.customerNoText}</span>
          <strong>{r.name}</strong>
          <span class={`acc-badge ${r.receivable ? 'acc-owes' : 'acc-weowe'}`}>
            {msg(r.receivable ? 'accounting.theyOwe' : 'accounting.weOwe')} {r.amountText}
          </span>
          <span class="acc-muted">{r.phone || msg('club.noPhone')}</span>
          <span class="acc-muted">{r.settleDue ? `${msg('accounting.settleTitle')}: ${r.settleDue}` : msg('accounting.noDue')}</span>
          {r.settleRemindText && <span class="acc-muted">{msg('accounting.remTitle')}: {r.settleRemindText} {msg('accounting.days')}</span>}
          {r.lastActivity && <span class="acc-muted">{msg('accounting.lastAct')}: {r.lastActivity}</span>}
          <span class="acc-muted">
            {msg('accounting.ageTitle')}:{' '}
            {BUCKETS.filter((b) => r.aging[b] > 0).map((b) => `${msg(`accounting.age${b.toUpperCase()}`)}: ${r.aging[`${b}Text`]}`).join(' • ')}
          </span>
          {!readonly && (
            <button type="button" class="btn no-print" onClick={() => setEditing(editing === r.name ? '' : r.name)}>
              {msg('accounting.contactEdit')}
            </button>
          )}
          <button type="button" class="btn no-print" onClick={() => void remind(r.name)}>{msg('accounting.remindCopy')}</button>
          {editing === r.name && (
            <ContactForm
              name={r.name}
              phone={r.phone}
              note={r.note}
              done={() => { setEditing(''); done(); }}
            />
          )}
        </div>
      ))}
      <Pager window={d} onPage={onPage} name="debtors" />
      {d.rows.length > 0 && (
        <div class="acc-row" data-total="debtors">
          {BUCKETS.map((b) => (
            <span key={b} class="acc-muted">{msg(`accounting.age${b.toUpperCase()}`)}: {d.totals[`${b}Text`]}</span>
          ))}
          <strong>{msg('accounting.debtorsTotal')}: {d.totalReceivableText}</strong>
        </div>
      )}
    </section>
  );
}

function AccountSelect({ accounts, value, onChange, label }: { accounts: AccountView[]; value: string; onChange: (v: string) => void; label: string }) {
  return (
    <select class="field" value={value} onChange={(e) => onChange(e.currentTarget.value)} aria-label={label}>
      <option value="">{label}</option>
      {accounts.map((a) => (
        <option key={a.id} value={a.id}>{a.name} ({a.balanceText})</option>
      ))}
    </select>
  );
}

function SettleForm({ view, done, offerNames }: { view: PartiesView; done: () => void; offerNames: (text: string) => void }) {
  const { msg } = useApp();
  const [person, setPerson] = useState('');
  const [direction, setDirection] = useState('receive');
  const [amount, setAmount] = useState('');
  const [accountId, setAccountId] = useState('');
  const [date, setDate] = useState('');
  const [description, setDescription] = useState('');
  const [split, setSplit] = useState(false);
  const [second, setSecond] = useState('');
  const [share, setShare] = useState('');
  const go = async (e: Event) => {
    e.preventDefault();
    const body: Record<string, unknown> = { person, direction, amount, accountId, date, description };
    if (split) body.split = { accountId: second, amount: share };
    if (await submit('accounting.settle', body)) {
      setPerson(''); setAmount(''); setDescription(''); setShare(''); setSplit(false);
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="settle" onSubmit={go}>
      <h3>{msg('accounting.settleTitle')}</h3>
      <input class="field" list="acc-names" value={person} onInput={(e) => { setPerson(e.currentTarget.value); offerNames(e.currentTarget.value); }} placeholder={msg('accounting.namePh')} />
      <select class="field" value={direction} onChange={(e) => setDirection(e.currentTarget.value)}>
        <option value="receive">{msg('accounting.dirReceive')}</option>
        <option value="pay">{msg('accounting.dirPay')}</option>
      </select>
      <NumberInput decimal value={amount} onChange={setAmount} placeholder={msg('accounting.amountPh')} />
      <AccountSelect accounts={view.accounts} value={accountId} onChange={setAccountId} label={msg('accounting.accountPh')} />
      <DatePicker value={date} onChange={setDate} placeholder={msg('accounting.datePh')} />
      <input class="field" value={description} onInput={(e) => setDescription(e.currentTarget.value)} placeholder={msg('accounting.descPh')} />
      <label>
        <input type="checkbox" checked={split} onChange={(e) => setSplit(e.currentTarget.checked)} /> {msg('accounting.settleSplit')}
      </label>
      {split && (
        <>
          <AccountSelect accounts={view.accounts} value={second} onChange={setSecond} label={msg('accounting.splitSecond')} />
          <NumberInput decimal value={share} onChange={setShare} placeholder={msg('accounting.splitAmount')} />
        </>
      )}
      <button type="submit" class="btn btn-primary">{msg('accounting.submitSettle')}</button>
    </form>
  );
}

function DebtForm({ done, offerNames }: { done: () => void; offerNames: (text: string) => void }) {
  const { msg } = useApp();
  const [person, setPerson] = useState('');
  const [kind, setKind] = useState('receivable');
  const [amount, setAmount] = useState('');
  const [date, setDate] = useState('');
  const [description, setDescription] = useState('');
  const go = async (e: Event) => {
    e.preventDefault();
    if (await submit('accounting.debt', { person, kind, amount, date, description })) {
      setPerson(''); setAmount(''); setDescription('');
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="debt" onSubmit={go}>
      <h3>{msg('accounting.debtTitle')}</h3>
      <p class="acc-muted">{msg('accounting.debtHint')}</p>
      <input class="field" list="acc-names" value={person} onInput={(e) => { setPerson(e.currentTarget.value); offerNames(e.currentTarget.value); }} placeholder={msg('accounting.namePh')} />
      <select class="field" value={kind} onChange={(e) => setKind(e.currentTarget.value)}>
        <option value="receivable">{msg('accounting.debtReceivable')}</option>
        <option value="payable">{msg('accounting.debtPayable')}</option>
      </select>
      <NumberInput decimal value={amount} onChange={setAmount} placeholder={msg('accounting.amountPh')} />
      <DatePicker value={date} onChange={setDate} placeholder={msg('accounting.datePh')} />
      <input class="field" value={description} onInput={(e) => setDescription(e.currentTarget.value)} placeholder={msg('accounting.descPh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.debtSubmit')}</button>
    </form>
  );
}


type SavedViewsPref = Record<string, { q: string; tag: string }>;
// A repeated press of the same button within 1200 ms is ignored (each operation its own).
const viewGuards: Record<string, () => boolean> = { 'accounting.saveView': debounceGuard(1200), 'accounting.deleteView': debounceGuard(1200) };

// The saved filters of the list: choosing one applies its search and tag; the current
// ones are saved under a name (an existing name is overwritten).
function SavedViews({ q, tag, apply }: { q: string; tag: string; apply: (q: string, tag: string) => void }) {
  const { msg } = useApp();
  const [views] = usePref<SavedViewsPref>('veldo:ui:clubviews', {});
  const [name, setName] = useState('');
  const change = async (op: string, body: Record<string, unknown>) => {
    if (!viewGuards[op]()) return false;
    const r = await call<{ message: string }>(op, body);
    if (!r.ok) return toast(r.error, 'error'), false;
    toast(r.message);
    return true;
  };
  const save = async (e: Event) => {
    e.preventDefault();
    if (await change('accounting.saveView', { name, q, tag })) setName('');
  };
  const remove = (n: string) =>
    confirmDialog(msg('common.svDelConfirm', { n }), () => void change('accounting.deleteView', { name: n }));
  const names = Object.keys(views ?? {}).sort();
  return (
    <form class="acc-form" data-form="saved-views" onSubmit={save}>
      {names.map((n) => (
        <span key={n} class="acc-badge" data-view={n}>
          <button type="button" class="btn" onClick={() => apply(views[n].q, views[n].tag)}>{n}</button>
          <button type="button" class="btn" aria-label={msg('common.svDelete')} title={msg('common.svDelete')} onClick={() => remove(n)}>×</button>
        </span>
      ))}
      <input class="field" value={name} maxLength={24} onInput={(e) => setName(e.currentTarget.value)} placeholder={msg('common.svNamePh')} />
      <button type="submit" class="btn">{msg('common.svSave')}</button>
    </form>
  );
}

type RowForm = 'reminder' | 'birth' | 'phone';

function PersonRow({ p, readonly, open, setOpen, done }: { p: Person; readonly: boolean; open: RowForm | null; setOpen: (f: RowForm | null) => void; done: () => void }) {
  const { msg } = useApp();
  const [a, setA] = useState('');
  const [b, setB] = useState('');
  const save = async (e: Event) => {
    e.preventDefault();
    const r =
      open === 'reminder' ? await submit('accounting.setReminder', { name: p.name, due: a, days: b })
      : open === 'birth' ? await submit('accounting.setBirthDate', { name: p.name, date: a })
      : await submit('accounting.setPhone', { name: p.name, phone: a });
    if (r) { setOpen(null); done(); }
  };
  const badge = p.balance > 0 ? `${msg('accounting.theyOwe')} ${p.amountText}` : p.balance < 0 ? `${msg('accounting.weOwe')} ${p.amountText}` : msg('accounting.settled');
  const toggle = (f: RowForm) => { setA(f === 'phone' ? p.phone : ''); setB(''); setOpen(open === f ? null : f); };
  return (
    <div class="acc-row" data-person={p.name}>
      <span>#{p.customerNoText}</span>
      <strong>{p.name}</strong>
      {p.tags.map((t) => <span key={t} class="acc-badge">{t}</span>)}
      {p.noMsg && <span class="acc-badge">{msg('club.noMsg')}</span>}
      {p.phone && <span class="acc-muted">{p.phone}</span>}
      {p.region && <span class="acc-muted">{p.region}</span>}
      {p.settleDue && <span class="acc-muted">{p.settleDue}</span>}
      <span class={`acc-badge ${p.balance > 0 ? 'acc-owes' : p.balance < 0 ? 'acc-weowe' : ''}`} data-balance>{badge}</span>
      {!readonly && (
        <span class="no-print">
          <button type="button" class="btn" onClick={() => toggle('reminder')}>{msg('accounting.remTitle')}</button>
          <button type="button" class="btn" onClick={() => toggle('birth')}>{msg('accounting.birthTitle')}</button>
          <button type="button" class="btn" onClick={() => toggle('phone')}>{msg('accounting.phoneTitle')}</button>
        </span>
      )}
      {open && (
        <form class="acc-form" onSubmit={save}>
          {open === 'phone' ? (
            <input class="field" value={a} onInput={(e) => setA(e.currentTarget.value)} placeholder={msg('accounting.phonePh')} />
          ) : (
            <DatePicker value={a} onChange={setA} placeholder={msg(open === 'birth' ? 'accounting.birthPh' : 'accounting.remDuePh')} />
          )}
          {open === 'reminder' && <NumberInput value={b} onChange={setB} placeholder={msg('accounting.remDaysPh')} />}
          <button type="submit" class="btn btn-primary">{msg('accounting.save')}</button>
        </form>
      )}
    </div>
  );
}

function PartiesList({ revision, person }: TabProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [view, setView] = useState<PartiesView | null>(null);
  const [reload, setReload] = useState(0);
  const [q, setQ] = useState('');
  const [tag, setTag] = useState('');
  const [at, setAt] = useState<Offsets>(FIRST);
  const [names, setNames] = useState<string[]>([]);
  const [openRow, setOpenRow] = useState<{ name: string; form: RowForm } | null>(null);
  const asked = useRef(0);
  const namesAsked = useRef(0);

  useEffect(() => {
    const n = ++asked.current;
    const body = { q, tag, personsOffset: at.persons, debtorsOffset: at.debtors, settledOffset: at.settled };
    void call<PartiesView>('accounting.parties', body).then((r) => {
      if (n !== asked.current) return;
      if (r.ok) setView(r);
      else toast(r.error, 'error');
    });
  }, [revision, reload, q, tag, at]);
  // A party asked for: the list searched by its name, scrolled into view.
  useEffect(() => {
    if (!person) return;
    setQ(person.name);
    setTag('');
    setAt((o) => ({ ...o, persons: 0 }));
  }, [person?.n]);
  useEffect(() => {
    if (person && view && q === person.name)
      document.querySelector('[data-section="persons"]')?.scrollIntoView({ block: 'start' });
  }, [person?.n, view !== null && q === person?.name]);
  if (!view) return null;
  const done = () => setReload((n) => n + 1);
  // A new search or tag starts at the first window of the persons.
  const filter = (nq: string, nt: string) => { setQ(nq); setTag(nt); setAt((o) => ({ ...o, persons: 0 })); };
  const page = (list: keyof Offsets) => (offset: number) => setAt((o) => ({ ...o, [list]: offset }));
  const offerNames = (text: string) => {
    const n = ++namesAsked.current;
    void call<{ names: string[] }>('accounting.names', { q: text }).then((r) => {
      if (n === namesAsked.current && r.ok) setNames(r.names);
    });
  };

  return (
    <div class="acc-tab">
      <datalist id="acc-names">
        {names.map((n) => <option key={n} value={n} />)}
      </datalist>
      <DebtorsReport view={view} readonly={readonly} done={done} onPage={page('debtors')} />
      {view.settledCount > 0 && (
        <section class="card" data-section="settled">
          <h3>{msg('accounting.settledTitle')}</h3>
          {view.settled.map((s) => (
            <div class="acc-row" key={s.name}>
              <strong>{s.name}</strong>
              <span class="acc-badge">{msg('accounting.settled')}</span>
              {s.lastActivity && <span class="acc-muted">{msg('accounting.lastAct')}: {s.lastActivity}</span>}
            </div>
          ))}
          <Pager window={windowOf(view, 'settled')} onPage={page('settled')} name="settled" />
        </section>
      )}
      {!readonly && (
        <>
          <SettleForm view={view} done={done} offerNames={offerNames} />
          <DebtForm done={done} offerNames={offerNames} />
          <AddPersonForm done={done} />
        </>
      )}
      <section class="card" data-section="persons">
        <h3>{msg('accounting.personsTitle')} ({view.countText})</h3>
        {(view.count > 5 || q !== '') && (
          <input class="field" value={q} onInput={(e) => filter(e.currentTarget.value, tag)} placeholder={msg('accounting.search')} />
        )}
        {view.count > 0 && (
          <SavedViews q={q} tag={tag} apply={filter} />
        )}
        {view.tags.length > 0 && (
          <div class="acc-form">
            <button type="button" class={`btn${tag === '' ? ' btn-primary' : ''}`} onClick={() => filter(q, '')}>{msg('club.tagAll')}</button>
            {view.tags.map((t) => (
              <button type="button" key={t} class={`btn${tag === t ? ' btn-primary' : ''}`} onClick={() => filter(q, t)}>{t}</button>
            ))}
          </div>
        )}
        {view.count === 0 ? (
          <p><strong>{msg('accounting.noPersonsTitle')}</strong> <span class="acc-muted">{msg('accounting.noPersonsHint')}</span></p>
        ) : view.personsCount === 0 ? (
          <p class="acc-muted">{msg('common.empty')}</p>
        ) : (
          view.persons.map((p) => (
            <PersonRow
              key={p.name}
              p={p}
              readonly={readonly}
              open={openRow?.name === p.name ? openRow.form : null}
              setOpen={(f) => setOpenRow(f ? { name: p.name, form: f } : null)}
              done={done}
            />
          ))
        )}
        <Pager window={windowOf(view, 'persons')} onPage={page('persons')} name="persons" />
      </section>
      <section class="card" data-section="payments">
        <h3>{msg('accounting.payHistory')} ({view.paymentsCountText})</h3>
        {view.payments.map((p) => (
          <div class="acc-row" key={p.id}>
            <span>{msg(p.receive ? 'accounting.got' : 'accounting.paid')} {p.amountText}</span>
            <span>{msg(p.receive ? 'accounting.from' : 'accounting.to')} {p.person}</span>
            <span class="acc-muted">{p.account}</span>
            <span class="acc-muted">{p.date}</span>
            {p.description && <span class="acc-muted">{p.description}</span>}
          </div>
        ))}
      </section>
      {view.debts.length > 0 && (
        <section class="card" data-section="debts">
          <h3>{msg('accounting.debtsHistory')}</h3>
          {view.debts.map((d) => (
            <div class="acc-row" key={d.id}>
              <span>{msg(d.receivable ? 'accounting.debtKindR' : 'accounting.debtKindP')} {d.amountText}</span>
              <span>{d.person}</span>
              <span class="acc-muted">{d.date}</span>
              {d.description && <span class="acc-muted">{d.description}</span>}
            </div>
          ))}
        </section>
      )}
    </div>
  );
}

type PartiesSub = 'list' | 'club';

export function PartiesTab({ revision, person }: TabProps) {
  const { msg } = useApp();
  const [sub, setSub] = useState<PartiesSub>('list');
  useEffect(() => {
    if (person) setSub('list');
  }, [person?.n]);
  const subs: [PartiesSub, string][] = [['list', 'accounting.tabsPersons'], ['club', 'accounting.tabsClub']];
  return (
    <>
      <div class="acc-tabs no-print" role="tablist" data-subviews="parties">
        {subs.map(([key, label]) => (
          <button type="button" role="tab" key={key} aria-selected={sub === key}
            class={`btn${sub === key ? ' btn-primary' : ''}`} onClick={() => setSub(key)}>
            {msg(label)}
          </button>
        ))}
      </div>
      {sub === 'list' ? <PartiesList revision={revision} person={person} /> : <ClubView revision={revision} />}
    </>
  );
}
