// Auto profile: tag suggestions from what each customer buys most and region suggestions
// from matching leads (crm.autoProfile). Applying one (crm.applyProfile) adds the tag
// and/or sets the region; an applied suggestion stays hidden for the rest of the session.
import { useApp } from '../../web/src/app/context';
import { useOpView } from '../../web/src/useOpView';
import { useReadOnly } from '../../core/locks/web/roles';
import { submit } from '../../accounting/web/useAccCall';
import './tools.css';

interface Suggestion { person: string; tag: string; region: string; tagText: string; regionText: string }
interface ProfileView { rows: Suggestion[]; count: number; countText: string; moreText: string }

// The suggestions applied in this session (kept while the page lives).
const applied: { person: string; tag: string; region: string }[] = [];

export function AutoProfileCard({ revision }: { revision: number }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [view, reload] = useOpView<ProfileView>('crm.autoProfile', { hidden: applied }, [revision]);
  if (!view) return null;

  const apply = async (s: Suggestion) => {
    const body = { person: s.person, tag: s.tag, region: s.region };
    if (await submit('crm.applyProfile', body)) {
      applied.push(body);
      reload();
    }
  };

  return (
    <section class="card tools-card" data-card="auto-profile">
      <div class="tools-head">
        <h3>{msg('accounting.apTitle')}</h3>
        <span class="badge">{view.countText}</span>
      </div>
      <p class="muted">{msg('accounting.apSub')}</p>
      {view.rows.length === 0 && (
        <p><strong>{msg('accounting.apEmpty')}</strong> <span class="muted">{msg('accounting.apEmptyHint')}</span></p>
      )}
      {view.rows.map((s) => (
        <div class="tools-row" key={`${s.person}\n${s.tag}\n${s.region}`} data-suggestion={s.person}>
          <b>{s.person}</b>
          {s.tagText && <span class="badge">{s.tagText}</span>}
          {s.regionText && <span class="badge">{s.regionText}</span>}
          <span class="tools-grow" />
          {!readonly && <button type="button" class="btn" onClick={() => void apply(s)}>{msg('accounting.apApply')}</button>}
        </div>
      ))}
      {view.moreText && <p class="muted">{view.moreText}</p>}
    </section>
  );
}
