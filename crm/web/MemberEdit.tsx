// The member edit of the club card: no-messages flag, member number, phone, birth date,
// region, note and the tags. The core checks everything: club.tags joins a typed tag to
// the list by the save's own rule (and refuses a seventh) and names the tags to offer;
// club.saveMember runs the member update and then the tags. This form only keeps what is
// typed and shows what comes back.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { toast } from '../../web/src/ui/toast';
import { useReadOnly } from '../../core/locks/web/roles';
import { submit } from '../../accounting/web/useAccCall';
import './club.css';

export interface MemberEditProps {
  name: string;
  onDone: () => void;
}

interface MemberValues {
  name: string; phone: string; note: string; birthDate: string; region: string; customerNo: string;
  noMsg: boolean; tags: string[]; otherTags: string[];
}

export function MemberEdit({ name, onDone }: MemberEditProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [v, setV] = useState<MemberValues | null>(null);
  const [typed, setTyped] = useState('');

  useEffect(() => {
    void call<MemberValues>('club.member', { name }).then((r) => {
      if (!r.ok) return toast(r.error, 'error');
      setV(r);
    });
  }, [name]);

  if (!v) return null;
  const set = (patch: Partial<MemberValues>) => setV({ ...v, ...patch });
  // Adds a tag (or, with none, only refreshes the offered ones after a removal).
  const editTags = async (tags: string[], add = '') => {
    const r = await call<{ tags: string[]; otherTags: string[] }>('club.tags', { name, tags, add });
    if (!r.ok) return toast(r.error, 'error');
    setV((cur) => (cur ? { ...cur, tags: r.tags, otherTags: r.otherTags } : cur));
    if (add) setTyped('');
  };
  const add = (text: string) => {
    if (text.trim()) void editTags(v.tags, text);
  };
  const save = async (e: Event) => {
    e.preventDefault();
    const r = await submit('club.saveMember', {
      name, phone: v.phone, note: v.note, birthDate: v.birthDate, region: v.region,
      customerNo: v.customerNo, noMsg: v.noMsg, tags: v.tags,
    });
    if (r) onDone();
  };

  return (
    <form class="club-edit card" data-form="member-edit" onSubmit={save}>
      <h3>{msg('club.editTitle')} — {name}</h3>
      <p class="muted">{msg('club.nameFixed')}</p>
      <label class="club-check">
        <input type="checkbox" checked={v.noMsg} disabled={readonly} onChange={(e) => set({ noMsg: e.currentTarget.checked })} />
        {msg('club.noMsg')}
        <span class="muted"> — {msg('club.noMsgHint')}</span>
      </label>
      <label class="club-field">
        <span>{msg('club.memberNo')}</span>
        <input class="field ltr" inputMode="numeric" value={v.customerNo} placeholder="100" disabled={readonly}
          onInput={(e) => set({ customerNo: e.currentTarget.value })} />
      </label>
      <label class="club-field">
        <span>{msg('club.phonePh')}</span>
        <input class="field ltr" inputMode="tel" value={v.phone} placeholder="09…" disabled={readonly}
          onInput={(e) => set({ phone: e.currentTarget.value })} />
      </label>
      <label class="club-field">
        <span>{msg('club.birthDate')}</span>
        <DatePicker value={v.birthDate} placeholder="1405/01/01" disabled={readonly} onChange={(d: string) => set({ birthDate: d })} />
      </label>
      <label class="club-field">
        <span>{msg('club.region')}</span>
        <input class="field" value={v.region} placeholder={msg('club.regionPh')} disabled={readonly}
          onInput={(e) => set({ region: e.currentTarget.value })} />
      </label>
      <label class="club-field">
        <span>{msg('club.notePh')}</span>
        <input class="field" value={v.note} placeholder={msg('club.notePh')} disabled={readonly}
          onInput={(e) => set({ note: e.currentTarget.value })} />
      </label>
      <div class="club-tags" data-part="tags">
        <span>{msg('club.tagsLbl')}</span>
        {v.tags.map((t) => (
          <span class="badge club-tag" key={t}>
            {t}
            {!readonly && (
              <button type="button" class="club-tag-x" aria-label={msg('club.tagRemove')}
                onClick={() => void editTags(v.tags.filter((x) => x !== t))}>×</button>
            )}
          </span>
        ))}
      </div>
      {!readonly && (
        <div class="club-row">
          <input class="field club-tag-input" value={typed} placeholder={msg('club.tagPh')} data-field="tag"
            onInput={(e) => setTyped(e.currentTarget.value)}
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); add(typed); } }} />
          <button type="button" class="btn" onClick={() => add(typed)}>{msg('club.tagAdd')}</button>
        </div>
      )}
      {!readonly && v.otherTags.length > 0 && (
        <div class="club-tags" data-part="other-tags">
          <span class="muted">{msg('club.tagsOthers')}</span>
          {v.otherTags.map((t) => (
            <button type="button" class="badge club-tag-offer" key={t} onClick={() => add(t)}>+ {t}</button>
          ))}
        </div>
      )}
      <div class="club-row">
        {!readonly && <button type="submit" class="btn btn-primary">{msg('common.save')}</button>}
        <button type="button" class="btn" onClick={onDone}>{msg('common.close')}</button>
      </div>
    </form>
  );
}
