// Notification rules: which kinds of reminder the start-up notification and the home
// notices show, the quiet hours and the smallest debt worth a settlement reminder. Every
// change is saved at once; the core keeps the read rules (times cut to five characters,
// the debt at least 0) and tells other open pages through its "notifyRules" event.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { onCoreEvent } from '../../../web/src/events';
import { fieldDigits } from '../../../web/src/format/monthGrid';
import { NumberInput } from '../../../web/src/ui/NumberInput';
import { toast } from '../../../web/src/ui/toast';

const FLAGS = [
  ['cheques', 'settings.ntfCheques'],
  ['settle', 'settings.ntfSettle'],
  ['installs', 'settings.ntfInstalls'],
  ['birth', 'settings.ntfBirth'],
  ['salary', 'settings.ntfSalary'],
  ['followups', 'settings.ntfFollowups'],
  ['rhythm', 'settings.ntfRhythm'],
  ['tasks', 'settings.ntfTasks'],
  ['memberships', 'settings.ntfMemberships'],
  ['timers', 'settings.ntfTimers'],
] as const;

type Flag = (typeof FLAGS)[number][0];
type Rules = Record<Flag, boolean> & { quietFrom: string; quietTo: string; minDebt: number };
interface RulesReply {
  rules: Rules;
  fields: { quietFrom: string; quietTo: string };
}

export function NotifyRulesCard() {
  const { msg, lang } = useApp();
  const [rules, setRules] = useState<Rules | null>(null);
  const [quietFrom, setQuietFrom] = useState('');
  const [quietTo, setQuietTo] = useState('');
  const [minDebt, setMinDebt] = useState('');

  useEffect(() => {
    let live = true;
    void call<RulesReply>('reminders.rules').then((r) => {
      if (!live || !r.ok) return;
      setRules(r.rules);
      setQuietFrom(r.fields.quietFrom);
      setQuietTo(r.fields.quietTo);
      setMinDebt(r.rules.minDebt > 0 ? String(r.rules.minDebt) : '');
    });
    // Switches changed on another page; the typed fields stay as this page has them.
    const off = onCoreEvent('notifyRules', (data) => {
      if (data && typeof data === 'object') setRules((current) => (current ? { ...current, ...(data as Rules) } : current));
    });
    return () => {
      live = false;
      off();
    };
  }, []);

  const save = async (change: Partial<Rules>) => {
    const r = await call<RulesReply>('reminders.saveRules', change);
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    setRules(r.rules);
  };

  if (!rules) return null;
  return (
    <section class="card settings-card" aria-labelledby="settings-ntf-title">
      <h2 class="settings-card-title" id="settings-ntf-title">
        {msg('settings.ntfTitle')}
      </h2>
      <div class="settings-flags">
        {FLAGS.map(([flag, label]) => (
          <label key={flag} class="settings-check">
            <input
              type="checkbox"
              checked={rules[flag]}
              onChange={(e) => void save({ [flag]: e.currentTarget.checked })}
            />
            <span>{msg(label)}</span>
          </label>
        ))}
      </div>
      <div class="settings-pair">
        <label class="settings-field">
          <span class="settings-label">{msg('settings.ntfQuietFrom')}</span>
          <input
            class="field"
            dir="ltr"
            inputMode="numeric"
            maxLength={5}
            value={quietFrom}
            placeholder={fieldDigits('22:00', lang)}
            onInput={(e) => {
              setQuietFrom(e.currentTarget.value);
              void save({ quietFrom: e.currentTarget.value });
            }}
          />
        </label>
        <label class="settings-field">
          <span class="settings-label">{msg('settings.ntfQuietTo')}</span>
          <input
            class="field"
            dir="ltr"
            inputMode="numeric"
            maxLength={5}
            value={quietTo}
            placeholder={fieldDigits('07:00', lang)}
            onInput={(e) => {
              setQuietTo(e.currentTarget.value);
              void save({ quietTo: e.currentTarget.value });
            }}
          />
        </label>
      </div>
      <label class="settings-field">
        <span class="settings-label">{msg('settings.ntfMinDebt')}</span>
        <NumberInput
          decimal
          value={minDebt}
          placeholder={msg('settings.ntfMinDebtPh')}
          onChange={(raw) => {
            setMinDebt(raw);
            const n = Number(raw);
            void save({ minDebt: raw === '' || !Number.isFinite(n) ? 0 : Math.max(0, n) });
          }}
        />
      </label>
    </section>
  );
}
