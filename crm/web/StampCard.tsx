// The loyalty stamp card: every person with the stamps collected, one dot per step up to
// the goal. Non-viewers stamp, give the reward of a full card (the message goes out
// through the shared messenger first; only a sent or copied message restarts the card)
// and clear a card that is partly filled. The list, its order and the search come from
// crm.stamps; stamp changes have no undo entry.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useOpView } from '../../web/src/useOpView';
import { useApp } from '../../web/src/app/context';
import { confirmDialog } from '../../web/src/ui/confirm';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { toast } from '../../web/src/ui/toast';
import { useReadOnly } from '../../core/locks/web/roles';
import { appleTouch, sendMessage } from '../../accounting/web/sendMessage';
import { submit } from '../../accounting/web/useAccCall';
import './campaigns.css';

interface StampRow { name: string; n: number; nText: string; full: boolean }
interface StampView { goal: number; goalText: string; rows: StampRow[] }

function Dots({ n, goal }: { n: number; goal: number }) {
  return (
    <span class="stamp-dots" aria-hidden="true">
      {Array.from({ length: goal }, (_, i) => <span key={i} class={`stamp-dot${i < n ? ' stamp-dot-on' : ''}`} />)}
    </span>
  );
}

export function StampCard({ revision }: { revision: number }) {
  const { msg } = useApp();
  const { readonly, block } = useReadOnly();
  const [q, setQ] = useState('');
  const [view, reload] = useOpView<StampView>('crm.stamps', { q }, [revision, q]);
  const [goal, setGoal] = useState('');
  useEffect(() => {
    if (view) setGoal(String(view.goal));
  }, [view?.goal]);

  const stamp = async (name: string) => {
    if (await submit('crm.stampAdd', { name })) reload();
  };
  const reward = async (name: string) => {
    if (block()) return;
    const m = await call<{ text: string; link: string }>('crm.stampMsg', { name, appleTouch: appleTouch() });
    if (!m.ok) return toast(m.error, 'error');
    const sent = await sendMessage(m.text, m.link);
    if (sent === 'failed') return toast(msg('common.error'), 'error');
    if (await submit('crm.stampReward', { name, sent })) reload();
  };
  const reset = (name: string) => {
    if (block()) return;
    confirmDialog(msg('crm.stampResetConfirm'), () => {
      void submit('crm.stampReset', { name }).then((r) => r && reload());
    });
  };
  const saveGoal = async (e: Event) => {
    e.preventDefault();
    if (await submit('crm.setStampGoal', { goal })) reload();
  };

  if (!view) return null;
  return (
    <div class="card campaigns" data-card="stamps">
      <div class="campaigns-head">
        <h2>{msg('crm.stampTitle')}</h2>
        <span class="badge" data-goal={view.goal}>{msg('crm.stampGoal')}: {view.goalText}</span>
      </div>
      <input class="field campaigns-search" type="search" value={q} placeholder={msg('crm.stampSearch')}
        onInput={(e) => setQ(e.currentTarget.value)} />
      {!readonly && (
        <form class="campaigns-row" data-form="stamp-goal" onSubmit={saveGoal}>
          <p class="muted campaigns-hint">{msg('crm.stampHint')}</p>
          <label class="campaigns-field">
            <span>{msg('crm.stampGoalLbl')}</span>
            <NumberInput value={goal} onChange={setGoal} aria-label={msg('crm.stampGoalLbl')} />
          </label>
          <button type="submit" class="btn">{msg('common.save')}</button>
        </form>
      )}
      {view.rows.length === 0 && <p class="muted">{msg(q.trim() ? 'crm.stampNoMatch' : 'crm.stampNone')}</p>}
      {view.rows.map((r) => (
        <div class="stamp-row" key={r.name} data-stamp={r.name} data-count={r.n}>
          <b class="stamp-name">{r.name}</b>
          <Dots n={r.n} goal={view.goal} />
          <span class="stamp-count">{r.nText}/{view.goalText}</span>
          {r.full && <span class="badge badge-success">{msg('crm.stampFull')}</span>}
          {!readonly && (
            <span class="campaigns-actions">
              <button type="button" class="btn" disabled={r.full} onClick={() => stamp(r.name)}>{msg('crm.stampAdd')}</button>
              {r.full && <button type="button" class="btn btn-primary" onClick={() => reward(r.name)}>{msg('crm.stampReward')}</button>}
              {r.n > 0 && !r.full && <button type="button" class="btn" onClick={() => reset(r.name)}>{msg('crm.stampReset')}</button>}
            </span>
          )}
        </div>
      ))}
    </div>
  );
}
