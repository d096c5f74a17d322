// The member edit of the club card: no-messages flag, member number, phone, birth date,
// region, note and the tags. The core checks and saves everything (club.saveMember runs
// the member update and then the tags, and refuses a seventh tag); this form only keeps
// what is typed and shows what comes back.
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

// The tag editor's rules as the field needs them while typing; the core applies the same
// ones again on save.
export const TAG_MAX_LEN = 24;
export const TAGS_MAX = 6;

export function addTag(tags: string[], typed: string): { tags: string[]; full: boolean } {
  const tag = typed.trim().slice(0, TAG_MAX_LEN).trim();
  if (!tag || tags.some((t) => t.toLowerCase() === tag.toLowerCase())) return { tags, full: false };
  if (tags.length >= TAGS_MAX) return { tags, full: true };
  return { tags: [...tags, tag], full: false };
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
  const add = (text: string) => {
    const next = addTag(v.tags, text);
    if (next.full) return toast(msg('club.tagMax'), 'error');
    set({ tags: next.tags });
    setTyped('');
  };
  const save = async (e: Event) => {
    e.preventDefault();
    const r = await submit('club.saveMember', {
      name, phone: v.phone, note: v.note, birthDate: v.birthDate, region: v.region,
      customerNo: v.customerNo, noMsg: v.noMsg, tags: v.tags,
    });
    if (r) onDone();
  };
  const offered = v.otherTags.filter((t) => !v.tags.some((m) => m.toLowerCase() === t.toLowerCase()));

  return (
    <form class="club-edit card" data-form="member-edit" onSubmit={save}>
      <h3>{msg('club.editTitle')} — {name}</h3>
      <p class="muted">{msg('club.nameFixed')}</p>
      <label class="club-check">
        <input type="checkbox" checked={v.noMsg} disabled={readonly} onChange={(e) => set({ noMsg: e.currentTarget.checked })} />
        {msg('club.noMsg')}
        <span class="muted"> — {msg('club.noMsgHint')}</span>
      </label>
      <label class="field">
        <span>{msg('club.memberNo')}</span>
        <input class="ltr" inputMode="numeric" value={v.customerNo} placeholder="100" disabled={readonly}
          onInput={(e) => set({ customerNo: e.currentTarget.value })} />
      </label>
      <label class="field">
        <span>{msg('club.phonePh')}</span>
        <input class="ltr" inputMode="tel" value={v.phone} placeholder="09…" disabled={readonly}
          onInput={(e) => set({ phone: e.currentTarget.value })} />
      </label>
      <label class="field">
        <span>{msg('club.birthDate')}</span>
        <DatePicker value={v.birthDate} placeholder="1405/01/01" disabled={readonly} onChange={(d: string) => set({ birthDate: d })} />
      </label>
      <label class="field">
        <span>{msg('club.region')}</span>
        <input value={v.region} placeholder={msg('club.regionPh')} disabled={readonly}
          onInput={(e) => set({ region: e.currentTarget.value })} />
      </label>
      <label class="field">
        <span>{msg('club.notePh')}</span>
        <input value={v.note} placeholder={msg('club.notePh')} disabled={readonly}
          onInput={(e) => set({ note: e.currentTarget.value })} />
      </label>
      <div class="club-tags" data-part="tags">
        <span>{msg('club.tagsLbl')}</span>
        {v.tags.map((t) => (
          <span class="badge club-tag" key={t}>
            {t}
            {!readonly && (
              <button type="button" class="club-tag-x" aria-label={msg('club.tagRemove')}
                onClick={() => set({ tags: v.tags.filter((x) => x !== t) })}>×</button>
            )}
          </span>
        ))}
      </div>
      {!readonly && (
        <div class="club-row">
          <input value={typed} placeholder={msg('club.tagPh')} maxLength={TAG_MAX_LEN + 8}
            onInput={(e) => setTyped(e.currentTarget.value)}
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); add(typed); } }} />
          <button type="button" class="btn" onClick={() => add(typed)}>{msg('club.tagAdd')}</button>
        </div>
      )}
      {!readonly && offered.length > 0 && (
        <div class="club-tags" data-part="other-tags">
          <span class="muted">{msg('club.tagsOthers')}</span>
          {offered.map((t) => (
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
