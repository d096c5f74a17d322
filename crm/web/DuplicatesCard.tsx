// Duplicate customers: the pairs of person records that share a phone or a name (found by
// crm.mergeCandidates), each with a merge form. The form presets its fields from the
// chosen base record; saving runs the dry check (crm.mergeCheck), asks for confirmation
// and then merges (crm.merge), which moves the whole history to the final name.
import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../web/src/app/context';
import { useOpView } from '../../web/src/useOpView';
import { confirmDialog } from '../../web/src/ui/confirm';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { useReadOnly } from '../../core/locks/web/roles';
import { submit } from '../../accounting/web/useAccCall';
import './tools.css';

interface Side {
  name: string; balance: number; balanceText: string; phone: string; customerNo: string; birthDate: string; note: string;
}
interface Pair { a: Side; b: Side; reason: 'phone' | 'name'; reasonText: string; sumText: string }
interface CandidatesView { pairs: Pair[]; countText: string }
type Base = 'a' | 'b';

const pairKey = (p: Pair) => `${p.a.name}\n${p.b.name}`;

function MergeForm({ pair, readonly, onDone, onCancel }: { pair: Pair; readonly: boolean; onDone: () => void; onCancel: () => void }) {
  const { msg } = useApp();
  const [base, setBase] = useState<Base>('b');
  const [finalName, setFinalName] = useState('');
  const [phone, setPhone] = useState('');
  const [customerNo, setCustomerNo] = useState('');
  const [birthDate, setBirthDate] = useState('');
  const [note, setNote] = useState('');
  const kept = pair[base];
  const other = pair[base === 'a' ? 'b' : 'a'];

  // Choosing the base presets every field from it again.
  useEffect(() => {
    setFinalName(kept.name);
    setPhone(kept.phone || other.phone);
    setCustomerNo(kept.customerNo);
    setBirthDate(kept.birthDate);
    setNote(kept.note);
  }, [base, pair]);

  const save = async (e: Event) => {
    e.preventDefault();
    const body = { source: other.name, target: kept.name, finalName, phone, customerNo, note, birthDate };
    if (!(await submit('crm.mergeCheck', body))) return;
    const f = finalName.trim();
    confirmDialog(msg('merge.confirm', { a: pair.a.name, b: pair.b.name, f }), () => {
      void submit('crm.merge', body).then((r) => { if (r) onDone(); });
    });
  };

  const group = `merge-base-${pairKey(pair)}`;
  return (
    <form class="tools-form" data-form="merge" onSubmit={save}>
      <strong>{msg('merge.base')}</strong>
      {(['a', 'b'] as const).map((k) => (
        <label key={k}>
          <input type="radio" name={group} checked={base === k} onChange={() => setBase(k)} />
          {pair[k].name} ({pair[k].balanceText})
        </label>
      ))}
      <p class="muted">{msg('merge.moved')}</p>
      <input class="field" value={finalName} onInput={(e) => setFinalName(e.currentTarget.value)}
        placeholder={msg('merge.finalName')} aria-label={msg('merge.finalName')} />
      <input class="field" value={phone} onInput={(e) => setPhone(e.currentTarget.value)}
        placeholder={msg('club.phonePh')} aria-label={msg('club.phonePh')} />
      <input class="field" value={customerNo} onInput={(e) => setCustomerNo(e.currentTarget.value)} inputMode="numeric"
        placeholder={msg('menuCard.ordersCustomerNo')} aria-label={msg('menuCard.ordersCustomerNo')} />
      <DatePicker value={birthDate} onChange={setBirthDate} placeholder={msg('accounting.birthPh')} />
      <input class="field" value={note} onInput={(e) => setNote(e.currentTarget.value)}
        placeholder={msg('club.notePh')} aria-label={msg('club.notePh')} />
      <div data-sum>
        {msg('merge.balanceSum')}: {other.balanceText} + {kept.balanceText} = <strong>{pair.sumText}</strong>
      </div>
      <div class="tools-actions">
        {!readonly && <button type="submit" class="btn btn-primary">{msg('common.save')}</button>}
        <button type="button" class="btn" onClick={onCancel}>{msg('common.cancel')}</button>
      </div>
    </form>
  );
}

export function DuplicatesCard({ revision }: { revision: number }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [open, setOpen] = useState('');
  const [view, reload] = useOpView<CandidatesView>('crm.mergeCandidates', {}, [revision]);
  if (!view) return null;

  return (
    <section class="card tools-card" data-card="duplicates">
      <div class="tools-head">
        <h3>{msg('merge.title')}</h3>
        <span class="badge">{view.countText}</span>
      </div>
      <p class="muted">{msg('merge.hint')}</p>
      {view.pairs.length === 0 && <p class="muted">{msg('merge.empty')}</p>}
      {view.pairs.map((p) => {
        const k = pairKey(p);
        return (
          <div key={k} data-pair={`${p.a.name}≈${p.b.name}`}>
            <div class="tools-row">
              <span class="badge">{p.reasonText}</span>
              <span class="tools-grow">{p.a.name} ≈ {p.b.name}</span>
              <button type="button" class="btn" onClick={() => setOpen(open === k ? '' : k)}>{msg('merge.mergeBtn')}</button>
            </div>
            {open === k && (
              <MergeForm pair={p} readonly={readonly}
                onDone={() => { setOpen(''); reload(); }} onCancel={() => setOpen('')} />
            )}
          </div>
        );
      })}
    </section>
  );
}
