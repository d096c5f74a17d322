// The Security tab of Settings. With an app PIN it first asks for it; opened, it shows
// the app lock, seller mode and section locks cards and then what Settings puts after
// them. Leaving the tab closes it again. Every rule is the core's: the cards send what
// was entered and show the answer.
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { copyText } from '../../../web/src/host';
import { confirmDialog } from '../../../web/src/ui/confirm';
import { Icon } from '../../../web/src/ui/icons';
import { NumberInput } from '../../../web/src/ui/NumberInput';
import { toast } from '../../../web/src/ui/toast';
import { applyLocksState, type LockSection, type LocksState } from './lockState';
import { PinField } from './PinField';
import { APP_PIN_MAX, groupCode, NEW_PIN_LENGTH } from './pinText';
import { reloadSoon, useReadOnly } from './roles';
import { SellerExit } from './SellerLock';
import { saveAutoLock } from './idleLock';
import './locks.css';

type Reload = () => Promise<void>;

// Calls a lock operation; a refusal is shown as an error toast. The reply, or null.
async function ask<T extends object>(op: string, body: Record<string, unknown> = {}) {
  const r = await call<T>(op, body);
  if (!r.ok) {
    toast(r.error, 'error');
    return null;
  }
  return r;
}

export function SecurityTab({ children }: { children?: ComponentChildren }) {
  const [state, setState] = useState<LocksState | null>(null);
  const reload = useCallback(async () => {
    const r = await call<LocksState>('locks.state');
    if (!r.ok) return;
    applyLocksState(r);
    setState(r);
  }, []);

  useEffect(() => {
    void reload();
    return () => void call('locks.security.close');
  }, [reload]);

  if (!state) return null;
  if (state.hasPin && !state.securityOpen) return <SecurityGate reload={reload} />;
  return (
    <div class="settings-grid">
      <AppLockCard state={state} reload={reload} />
      <SellerCard state={state} />
      <SectionLocksCard state={state} reload={reload} />
      {children}
    </div>
  );
}

// A new PIN and its repeat, four digits each (the app PIN and the sections PIN).
function NewPinFields(props: { pin: string; setPin: (v: string) => void; confirm: string; setConfirm: (v: string) => void }) {
  const { msg } = useApp();
  return (
    <>
      <PinField value={props.pin} onValue={props.setPin} max={NEW_PIN_LENGTH} placeholder={msg('pin.newPh')} aria-label={msg('pin.newPh')} />
      <PinField
        value={props.confirm}
        onValue={props.setConfirm}
        max={NEW_PIN_LENGTH}
        placeholder={msg('pin.confirmPh')}
        aria-label={msg('pin.confirmPh')}
      />
    </>
  );
}

function SecurityGate({ reload }: { reload: Reload }) {
  const { msg } = useApp();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const open = async () => {
    if (busy) return;
    setBusy(true);
    const r = await ask('locks.security.open', { pin });
    setPin('');
    if (r) await reload();
    setBusy(false);
  };
  return (
    <div class="settings-grid">
      <section class="card settings-card lock-card">
        <span class="lock-icon" aria-hidden="true">
          <Icon name="lock" size={24} />
        </span>
        <div class="lock-inline">
          <PinField
            value={pin}
            onValue={setPin}
            max={APP_PIN_MAX}
            placeholder={msg('role.pinPh')}
            aria-label={msg('role.pinPh')}
            onEnter={() => void open()}
            autoFocus
          />
          <button type="button" class="btn btn-primary" disabled={busy} onClick={() => void open()}>
            {msg('locks.unlock')}
          </button>
        </div>
      </section>
    </div>
  );
}

// The recovery code just made, to be written down or copied.
function RecoveryBox({ code, fresh }: { code: string; fresh: boolean }) {
  const { msg } = useApp();
  const copy = async () => {
    if (await copyText(code)) toast(msg('pin.recoveryCopied'), 'success');
    else toast(msg('common.error'), 'error');
  };
  return (
    <div class="recovery-box" role="status">
      <h3 class="settings-subtitle">{msg('pin.recoveryTitle')}</h3>
      <p class="muted settings-note">{fresh ? msg('pin.recoveryNew') : msg('pin.recoveryDesc')}</p>
      <code class="recovery-code ltr" dir="ltr">
        {groupCode(code)}
      </code>
      <div class="settings-actions">
        <button type="button" class="btn" onClick={() => void copy()}>
          <Icon name="copy" size={16} />
          {msg('pin.recoveryCopy')}
        </button>
      </div>
    </div>
  );
}

// Stored when the field is left or Enter is pressed; it then shows what the core kept.
function AutoLockField({ minutes, reload }: { minutes: number; reload: Reload }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [draft, setDraft] = useState(String(minutes));
  useEffect(() => setDraft(String(minutes)), [minutes]);
  const commit = async () => {
    if (draft === String(minutes)) return;
    const wanted = draft.trim() === '' ? 0 : Number(draft);
    const r = await saveAutoLock(Number.isFinite(wanted) ? wanted : 0);
    if (!r.ok) toast(r.error, 'error');
    setDraft(String(r.ok ? r.autoLockMin : minutes));
    await reload();
  };
  return (
    <label class="settings-field">
      <span class="settings-label">{msg('pin.autoLock')}</span>
      <NumberInput
        decimal
        value={draft}
        onChange={setDraft}
        aria-label={msg('pin.autoLock')}
        class="autolock-input"
        disabled={readonly}
        onBlur={() => void commit()}
        onKeyDown={(e) => {
          if (e.key === 'Enter') void commit();
        }}
      />
    </label>
  );
}

function AppLockCard({ state, reload }: { state: LocksState; reload: Reload }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [pin, setPin] = useState('');
  const [confirm, setConfirm] = useState('');
  const [recovery, setRecovery] = useState<{ code: string; fresh: boolean } | null>(null);
  const [busy, setBusy] = useState(false);

  const setNewPin = async () => {
    if (busy) return;
    setBusy(true);
    const r = await ask<{ recoveryCode: string }>('locks.setPin', { pin, confirm });
    if (r) {
      // The core keeps the tab open for the PIN just set.
      setRecovery({ code: r.recoveryCode, fresh: false });
      setPin('');
      setConfirm('');
      toast(msg('pin.saved'), 'success');
      await reload();
    }
    setBusy(false);
  };

  const newRecovery = async () => {
    if (busy) return;
    setBusy(true);
    const r = await ask<{ recoveryCode: string }>('locks.newRecovery');
    if (r) setRecovery({ code: r.recoveryCode, fresh: true });
    setBusy(false);
  };

  const remove = () =>
    confirmDialog(
      msg('pin.removeConfirm'),
      async () => {
        const r = await ask('locks.clearPin');
        if (!r) return;
        setRecovery(null);
        toast(msg('pin.removed'), 'success');
        await reload();
      },
      msg('pin.remove'),
    );

  return (
    <section class="card settings-card">
      <div class="lock-card-head">
        <h2 class="settings-card-title">{msg('pin.title')}</h2>
        {state.hasPin && <span class="badge badge-success">{msg('pin.active')}</span>}
      </div>
      <p class="muted settings-note">{msg('pin.desc')}</p>
      {!state.hasPin && !readonly && (
        <form
          class="settings-field"
          onSubmit={(e) => {
            e.preventDefault();
            void setNewPin();
          }}
        >
          <NewPinFields pin={pin} setPin={setPin} confirm={confirm} setConfirm={setConfirm} />
          <div class="settings-actions">
            <button type="submit" class="btn btn-primary" disabled={busy}>
              {msg('pin.set')}
            </button>
          </div>
        </form>
      )}
      {state.hasPin && !readonly && (
        <div class="settings-actions">
          <button type="button" class="btn" disabled={busy} onClick={() => void newRecovery()}>
            {msg('pin.recoveryTitle')}
          </button>
          <button type="button" class="btn btn-danger" disabled={busy} onClick={remove}>
            {msg('pin.remove')}
          </button>
        </div>
      )}
      {recovery && state.hasPin && <RecoveryBox code={recovery.code} fresh={recovery.fresh} />}
      <AutoLockField minutes={state.autoLockMin} reload={reload} />
    </section>
  );
}

function SellerCard({ state }: { state: LocksState }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [busy, setBusy] = useState(false);
  const enter = async () => {
    if (busy) return;
    setBusy(true);
    if (await ask('locks.enterSeller')) reloadSoon();
    else setBusy(false);
  };
  return (
    <section class="card settings-card">
      <div class="lock-card-head">
        <h2 class="settings-card-title">{msg('role.title')}</h2>
        {state.seller && <span class="badge badge-warning">{msg('role.active')}</span>}
      </div>
      <p class="muted settings-note">{msg('role.desc')}</p>
      {state.seller ? (
        <SellerExit hasPin={state.hasPin} />
      ) : (
        !readonly && (
          <div class="settings-actions">
            <button type="button" class="btn btn-primary" disabled={busy} onClick={() => void enter()}>
              {msg('role.enter')}
            </button>
          </div>
        )
      )}
    </section>
  );
}

interface Pending {
  section: string;
  on: boolean;
}

function SectionRow({
  section,
  state,
  depth,
  onToggle,
  pending,
  prompt,
}: {
  section: LockSection;
  state: LocksState;
  depth: number;
  onToggle: (section: string, on: boolean) => void;
  pending: Pending | null;
  prompt: ComponentChildren;
}) {
  const { readonly } = useReadOnly();
  const locked = state.locks?.[section.key] === true;
  return (
    <li>
      <label class="settings-check section-row" style={{ paddingInlineStart: `${depth * 24}px` }}>
        <input
          type="checkbox"
          checked={locked}
          disabled={readonly}
          onChange={(e) => {
            // The box shows the stored state until the core took the change.
            e.currentTarget.checked = locked;
            onToggle(section.key, !locked);
          }}
        />
        <span>{section.label}</span>
      </label>
      {pending?.section === section.key && prompt}
      {section.children?.length > 0 && (
        <ul class="section-tree">
          {section.children.map((child) => (
            <SectionRow
              key={child.key}
              section={child}
              state={state}
              depth={depth + 1}
              onToggle={onToggle}
              pending={pending}
              prompt={prompt}
            />
          ))}
        </ul>
      )}
    </li>
  );
}

function SectionLocksCard({ state, reload }: { state: LocksState; reload: Reload }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [pending, setPending] = useState<Pending | null>(null);
  const [promptPin, setPromptPin] = useState('');
  const [busy, setBusy] = useState(false);

  const apply = async (section: string, on: boolean, pin?: string) => {
    if (busy) return;
    setBusy(true);
    const r = await ask('locks.setLock', pin === undefined ? { section, on } : { section, on, pin });
    setBusy(false);
    setPromptPin('');
    if (r) {
      setPending(null);
      await reload();
    }
  };

  // With a sections PIN every change asks for it first.
  const onToggle = (section: string, on: boolean) => {
    if (readonly) return;
    if (state.hasSectionPin) {
      setPending({ section, on });
      setPromptPin('');
    } else void apply(section, on);
  };

  const prompt = pending && (
    <form
      class="lock-inline section-prompt"
      onSubmit={(e) => {
        e.preventDefault();
        void apply(pending.section, pending.on, promptPin);
      }}
    >
      <PinField
        value={promptPin}
        onValue={setPromptPin}
        max={NEW_PIN_LENGTH}
        placeholder={msg('locks.secPinPh')}
        aria-label={msg('locks.secPinPh')}
        autoFocus
      />
      <button type="submit" class="btn btn-primary" disabled={busy}>
        {msg('locks.unlock')}
      </button>
      <button type="button" class="btn" onClick={() => setPending(null)}>
        {msg('common.cancel')}
      </button>
    </form>
  );

  return (
    <section class="card settings-card">
      <h2 class="settings-card-title">{msg('locks.title')}</h2>
      <p class="muted settings-note">{msg('locks.desc')}</p>
      <p class="muted settings-note">{msg('locks.treeDesc')}</p>
      <ul class="section-tree">
        {(state.sections ?? []).map((s) => (
          <SectionRow key={s.key} section={s} state={state} depth={0} onToggle={onToggle} pending={pending} prompt={prompt} />
        ))}
      </ul>
      <SectionPinBox state={state} reload={reload} />
    </section>
  );
}

function SectionPinBox({ state, reload }: { state: LocksState; reload: Reload }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const [current, setCurrent] = useState('');
  const [pin, setPin] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);
  const active = state.hasSectionPin;

  const save = async () => {
    if (busy) return;
    setBusy(true);
    const r = await ask('locks.setSectionPin', active ? { current, pin, confirm } : { pin, confirm });
    setBusy(false);
    if (!r) return;
    setCurrent('');
    setPin('');
    setConfirm('');
    toast(msg('locks.secPinSaved'), 'success');
    await reload();
  };

  // The current PIN is asked before the question; the core checks it on removal.
  const remove = () => {
    if (current === '') {
      toast(msg('pin.wrong'), 'error');
      return;
    }
    const typed = current;
    confirmDialog(msg('locks.secPinRemoveConfirm'), async () => {
      const r = await ask('locks.clearSectionPin', { current: typed });
      setCurrent('');
      if (!r) return;
      toast(msg('locks.secPinRemoved'), 'success');
      await reload();
    });
  };

  return (
    <div class="section-pin">
      <h3 class="settings-subtitle">
        {msg('locks.secPinTitle')}
        {active && <span class="badge badge-success">{msg('locks.secPinActive')}</span>}
      </h3>
      <p class="muted settings-note">{msg('locks.secPinDesc')}</p>
      {!readonly && (
        <form
          class="settings-field"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          {active && (
            <PinField
              value={current}
              onValue={setCurrent}
              max={NEW_PIN_LENGTH}
              placeholder={msg('locks.secPinCurPh')}
              aria-label={msg('locks.secPinCurPh')}
            />
          )}
          <NewPinFields pin={pin} setPin={setPin} confirm={confirm} setConfirm={setConfirm} />
          <div class="settings-actions">
            <button type="submit" class="btn btn-primary" disabled={busy}>
              {msg('locks.secPinSet')}
            </button>
            {active && (
              <button type="button" class="btn btn-danger" disabled={busy} onClick={remove}>
                {msg('locks.secPinRemove')}
              </button>
            )}
          </div>
        </form>
      )}
    </div>
  );
}
