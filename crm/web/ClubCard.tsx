// The club card of the Parties tab's loyalty club: top customers (with the member edit,
// the member card and the Excel file), birthdays, inactive customers, customer growth,
// the group message and the club settings. Every figure comes computed from club.view (one window of each long list, with a pager);
// the page only draws it and sends the user's actions back.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useOpView } from '../../web/src/useOpView';
import { useApp } from '../../web/src/app/context';
import { downloadText } from '../../web/src/csv';
import { copyText } from '../../web/src/host';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { displayNumber } from '../../web/src/format/numberInput';
import { toast } from '../../web/src/ui/toast';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { useReadOnly } from '../../core/locks/web/roles';
import { appleTouch, sendMessage, sendResultKey } from '../../accounting/web/sendMessage';
import { submit } from '../../accounting/web/useAccCall';
import { MemberCard } from './MemberCard';
import { MemberEdit } from './MemberEdit';
import './club.css';

export interface ClubCardProps {
  revision: number;
}

interface TopRow {
  rank: number; rankText: string; name: string; known: boolean; customerNo: string; number: string; phone: string;
  tier: Tier; tierText: string; stage: string; stageText: string; tags: string[]; countText: string;
  visitsText: string; averageText: string; pointsText: string; last: string;
  favourite: { name: string; countText: string } | null; note: string; totalText: string; balanceText: string;
}
interface MessageRow { name: string; phone: string; text: string; link: string }
interface BirthdayRow extends MessageRow { date: string; inDays: number; badge: string }
interface InactiveRow extends MessageRow { last: string; daysText: string }
interface GrowthRow { key: string; keyText: string; text: string; freshPct: number; activePct: number }
type Tier = 'bronze' | 'silver' | 'gold';
type Group = 'all' | Tier;
export type Settings = Record<(typeof SETTING_FIELDS)[number][0], number>;
type ClubList = 'top' | 'birthdays' | 'inactive';
type WindowFields<P extends string> = Record<`${P}Offset` | `${P}Limit` | `${P}Count`, number> & Record<`${P}WindowText`, string>;
// One window of each long list (topOffset, topLimit, topCount, topWindowText, …).
type ClubViewData = WindowFields<ClubList> & {
  top: TopRow[]; customerCountText: string;
  birthdays: BirthdayRow[]; birthdaysCountText: string; birthdaysExcludedText: string;
  inactive: InactiveRow[]; inactiveCountText: string;
  growth: GrowthRow[];
  groups: Record<Group, { name: string; phone: string }[]>; groupCounts: Record<Group, number>; groupCountTexts: Record<Group, string>;
  settings: Settings;
};
type Paging = (list: ClubList) => (offset: number) => void;

function ListPager({ view, list, page }: { view: ClubViewData; list: ClubList; page: Paging }) {
  const w: ListWindowReply = { offset: view[`${list}Offset`], limit: view[`${list}Limit`], count: view[`${list}Count`], windowText: view[`${list}WindowText`] };
  return <Pager window={w} onPage={page(list)} name={`club-${list}`} />;
}

// The club settings in the order of the form, with their labels.
export const SETTING_FIELDS = [
  ['silverAt', 'club.cfgSilver'], ['goldAt', 'club.cfgGold'], ['silverPct', 'club.cfgSilverPct'],
  ['goldPct', 'club.cfgGoldPct'], ['pointPer', 'club.cfgPointPer'], ['redeemEach', 'club.cfgRedeemEach'],
  ['maxRedeemPct', 'club.cfgMaxPct'], ['inactiveDays', 'club.cfgInactive'], ['birthdayPct', 'club.cfgBirthday'],
] as const;

export const GROUP_COPY_MAX = 100;

// The group message: the text with {n} replaced by each name, at most 100 of them, with a
// line "---" between them.
export function groupMessages(text: string, names: string[]): string {
  return names.slice(0, GROUP_COPY_MAX).map((n) => text.split('{n}').join(n)).join('\n---\n');
}

async function send(row: MessageRow, msg: (k: string) => string) {
  const result = await sendMessage(row.text, row.link);
  toast(msg(sendResultKey(result, 'club.msgCopied')), result === 'failed' ? 'error' : 'success');
}

function TopCustomers({ view, readonly, reload, page }: { view: ClubViewData; readonly: boolean; reload: () => void; page: Paging }) {
  const { msg } = useApp();
  const [editing, setEditing] = useState('');
  const [card, setCard] = useState<TopRow | null>(null);
  const excel = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>('club.csv');
    if (!r.ok) return toast(r.error, 'error');
    if (!downloadText(r.fileName, r.text)) return toast(msg('common.error'), 'error');
    toast(r.message);
  };
  return (
    <section class="club-section" data-part="top">
      <div class="club-head">
        <h3>{msg('club.topTitle')} <span class="badge">{view.customerCountText}</span></h3>
        {view.top.length > 0 && <button type="button" class="btn" onClick={excel}>{msg('common.excel')}</button>}
      </div>
      {view.top.length === 0 && <p class="muted">{msg('club.topEmpty')}</p>}
      {view.top.map((r) => (
        <div class="club-top-row" key={r.name} data-name={r.name}>
          <div class="club-top-main">
            <span class="club-rank">{r.rankText}</span>
            <b>{r.name}</b>
            <span class={`badge club-tier club-tier-${r.tier}`}>{r.tierText}</span>
            {r.stageText && <span class="badge club-stage">{r.stageText}</span>}
            {r.tags.map((t) => <span class="badge club-tag" key={t}>{t}</span>)}
            <b class="club-total">{r.totalText}</b>
          </div>
          <div class="club-top-line muted">
            {r.customerNo && <span class="ltr">#{r.customerNo}</span>}
            <span>{msg('club.phonePh')}: {r.phone || msg('club.noPhone')}</span>
            <span>{msg('club.times')}: {r.countText}</span>
            <span>{msg('club.visitsLbl')}: {r.visitsText}</span>
            <span>{msg('club.avgBuy')}: {r.averageText}</span>
            <span>{msg('club.points')}: {r.pointsText}</span>
            <span>{msg('club.lastBuy')}: {r.last}</span>
            {r.favourite && <span>{msg('crm.favLbl')}: {r.favourite.name} {r.favourite.countText}×</span>}
            {r.note && <span>{r.note}</span>}
          </div>
          <div class="club-row">
            {!readonly && <button type="button" class="btn" onClick={() => setEditing(r.name)}>{msg('common.edit')}</button>}
            <button type="button" class="btn" onClick={() => setCard(r)}>{msg('club.cardTitle')}</button>
          </div>
          {editing === r.name && <MemberEdit name={r.name} onDone={() => { setEditing(''); reload(); }} />}
          {card?.name === r.name && (
            <MemberCard name={r.name} number={r.number} customerNo={r.customerNo} tierText={r.tierText}
              pointsText={r.pointsText} totalText={r.totalText} onClose={() => setCard(null)} />
          )}
        </div>
      ))}
      <ListPager view={view} list="top" page={page} />
    </section>
  );
}

function Birthdays({ view, page }: { view: ClubViewData; page: Paging }) {
  const { msg } = useApp();
  return (
    <section class="club-section" data-part="birthdays">
      <h3>{msg('home.birthTitle')} <span class="badge">{view.birthdaysCountText}</span></h3>
      {view.birthdaysExcludedText && <p class="muted">{view.birthdaysExcludedText}</p>}
      {view.birthdays.length === 0 && (
        <p class="muted"><b>{msg('home.birthEmptyTitle')}</b> — {msg('home.birthEmptyHint')}</p>
      )}
      {view.birthdays.map((b) => (
        <div class="club-list-row" key={b.name}>
          <b>{b.name}</b>
          <span class="ltr">{b.date}</span>
          <span class="ltr">{b.phone}</span>
          <span class={`badge ${b.inDays === 0 ? 'badge-success' : ''}`}>{b.badge}</span>
          {b.inDays === 0 && <button type="button" class="btn" onClick={() => send(b, msg)}>{msg('club.send')}</button>}
        </div>
      ))}
      <ListPager view={view} list="birthdays" page={page} />
    </section>
  );
}

function Inactive({ view, page }: { view: ClubViewData; page: Paging }) {
  const { msg } = useApp();
  return (
    <section class="club-section" data-part="inactive">
      <h3>{msg('club.inactiveTitle')} <span class="badge">{view.inactiveCountText}</span></h3>
      {view.inactive.length === 0 && <p class="muted">{msg('club.topEmpty')}</p>}
      {view.inactive.map((c) => (
        <div class="club-list-row" key={c.name}>
          <b>{c.name}</b>
          <span>{msg('club.lastBuy')}: {c.last}</span>
          <span class="muted">({c.daysText})</span>
          <button type="button" class="btn" onClick={() => send(c, msg)}>{msg('club.send')}</button>
        </div>
      ))}
      <ListPager view={view} list="inactive" page={page} />
    </section>
  );
}

function Growth({ view }: { view: ClubViewData }) {
  const { msg } = useApp();
  return (
    <section class="club-section" data-part="growth">
      <h3>{msg('club.growthTitle')}</h3>
      <p class="muted">
        <span class="club-dot club-bar-fresh" /> {msg('club.growthFresh')} • <span class="club-dot club-bar-active" /> {msg('club.growthActive')}
      </p>
      {view.growth.map((g) => (
        <div class="club-growth-row" key={g.key}>
          <span class="club-growth-key">{g.keyText}</span>
          <span class="club-growth-text">{g.text}</span>
          <div class="club-bars">
            <div class="club-bar club-bar-fresh" style={{ width: `${g.freshPct}%` }} />
            <div class="club-bar club-bar-active" style={{ width: `${g.activePct}%` }} />
          </div>
        </div>
      ))}
    </section>
  );
}

function GroupMessage({ view }: { view: ClubViewData }) {
  const { msg, lang } = useApp();
  const [group, setGroup] = useState<Group>('all');
  const [text, setText] = useState('');
  const names = view.groups[group].map((r) => r.name);
  const copy = async () => {
    if (!text.trim() || names.length === 0) return toast(msg('common.error'), 'error');
    const taken = Math.min(names.length, GROUP_COPY_MAX);
    if (!(await copyText(groupMessages(text, names)))) return toast(msg('common.error'), 'error');
    toast(`${msg('club.msgCopied')} (${displayNumber(String(taken), 'integer', lang)})`);
  };
  const filters: [Group, string][] = [['all', 'club.msgAll'], ['bronze', 'club.tierBronze'], ['silver', 'club.tierSilver'], ['gold', 'club.tierGold']];
  return (
    <section class="club-section" data-part="group">
      <h3>{msg('club.msgTitle')} ({view.groupCountTexts[group]})</h3>
      <div class="club-row">
        {filters.map(([g, label]) => (
          <button type="button" key={g} class={`btn ${g === group ? 'btn-primary' : ''}`} onClick={() => setGroup(g)}>{msg(label)}</button>
        ))}
      </div>
      <textarea class="field club-msg" rows={3} value={text} placeholder={msg('club.msgPh')} onInput={(e) => setText(e.currentTarget.value)} />
      <button type="button" class="btn" onClick={copy}>{msg('club.msgCopy')}</button>
    </section>
  );
}

function SettingsForm({ settings, readonly, saved }: { settings: Settings; readonly: boolean; saved: () => void }) {
  const { msg } = useApp();
  const [values, setValues] = useState<Record<string, string>>({});
  useEffect(() => {
    setValues(Object.fromEntries(SETTING_FIELDS.map(([f]) => [f, String(settings[f])])));
  }, [settings]);
  const save = async (e: Event) => {
    e.preventDefault();
    if (await submit('club.saveSettings', values)) saved();
  };
  return (
    <form class="club-section club-settings" data-form="club-settings" onSubmit={save}>
      <h3>{msg('club.cfgTitle')}</h3>
      {SETTING_FIELDS.map(([f, label]) => (
        <label class="club-field" key={f}>
          <span>{msg(label)}</span>
          <NumberInput decimal value={values[f] ?? ''} disabled={readonly} onChange={(raw) => setValues({ ...values, [f]: raw })} />
        </label>
      ))}
      {!readonly && <button type="submit" class="btn btn-primary">{msg('common.save')}</button>}
    </form>
  );
}

export function ClubCard({ revision }: ClubCardProps) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [at, setAt] = useState<Record<ClubList, number>>({ top: 0, birthdays: 0, inactive: 0 });
  const body = { appleTouch: appleTouch(), topOffset: at.top, birthdaysOffset: at.birthdays, inactiveOffset: at.inactive };
  const [view, reload] = useOpView<ClubViewData>('club.view', body, [revision, at.top, at.birthdays, at.inactive]);
  if (!view) return null;
  const page: Paging = (list) => (offset) => setAt((o) => ({ ...o, [list]: offset }));
  return (
    <div class="card club" data-card="club">
      <h2>{msg('club.title')}</h2>
      <TopCustomers view={view} readonly={readonly} reload={reload} page={page} />
      <Birthdays view={view} page={page} />
      <Inactive view={view} page={page} />
      <Growth view={view} />
      <GroupMessage view={view} />
      <SettingsForm settings={view.settings} readonly={readonly} saved={reload} />
    </div>
  );
}
