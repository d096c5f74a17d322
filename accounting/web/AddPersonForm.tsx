// The add-party form (not for viewers): a name with an optional phone and note; the
// badge shows the customer number the new party got. Used by the parties list and the
// loyalty club.
import { useState } from 'preact/hooks';
import { useApp } from '../../web/src/app/context';
import { submit } from './useAccCall';

export function AddPersonForm({ done }: { done: () => void }) {
  const { msg } = useApp();
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [note, setNote] = useState('');
  const [badge, setBadge] = useState('');
  const go = async (e: Event) => {
    e.preventDefault();
    const r = await submit<{ customerNoText: string }>('accounting.addPerson', { name, phone, note });
    if (r) {
      setBadge(r.customerNoText);
      setPhone(''); setNote('');
      done();
    }
  };
  return (
    <form class="card acc-form" data-form="add-person" onSubmit={go}>
      <h3>{msg('accounting.addPersonT')}</h3>
      <p class="acc-muted">{msg('accounting.addPersonH')}</p>
      <input class="field" value={name} onInput={(e) => { setName(e.currentTarget.value); setBadge(''); }} placeholder={msg('accounting.namePh')} />
      <input class="field" value={phone} onInput={(e) => setPhone(e.currentTarget.value)} placeholder={msg('accounting.phonePh')} />
      <input class="field" value={note} onInput={(e) => setNote(e.currentTarget.value)} placeholder={msg('club.notePh')} />
      <button type="submit" class="btn btn-primary">{msg('accounting.addPersonT')}</button>
      {badge && <span class="acc-badge">{msg('accounting.addPersonOk')} {badge}</span>}
    </form>
  );
}
