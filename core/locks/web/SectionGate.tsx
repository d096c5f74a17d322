// Closes a page or tab behind a PIN. The content shows when the section is not locked or
// when neither an app PIN nor a sections PIN exists; otherwise a lock card asks for the
// sections PIN (the app PIN when there is none). The opening lasts while the gate stays
// on screen: it is closed again when the gate goes, so coming back asks again.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { Icon } from '../../../web/src/ui/icons';
import { toast } from '../../../web/src/ui/toast';
import type { LockSection, LocksState } from './lockState';
import { PinField } from './PinField';
import { APP_PIN_MAX } from './pinText';
import './locks.css';

interface Closed {
  hasSectionPin: boolean;
  label: string;
}

function findLabel(sections: LockSection[], key: string): string {
  for (const s of sections) {
    if (s.key === key) return s.label;
    const inner = findLabel(s.children ?? [], key);
    if (inner) return inner;
  }
  return '';
}

// Whether locks.state leaves the section open to this page.
export function sectionShown(s: Pick<LocksState, 'locks' | 'hasPin' | 'hasSectionPin'>, section: string): boolean {
  return s.locks?.[section] !== true || (!s.hasPin && !s.hasSectionPin);
}

export function SectionGate({ section, children }: { section: string; children: ComponentChildren }) {
  const { msg } = useApp();
  const [closed, setClosed] = useState<Closed | null | 'loading'>('loading');
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const opened = useRef(false);

  useEffect(() => {
    let live = true;
    opened.current = false;
    setClosed('loading');
    void call<LocksState>('locks.state').then((r) => {
      if (!live || !r.ok) return;
      setClosed(sectionShown(r, section) ? null : { hasSectionPin: r.hasSectionPin, label: findLabel(r.sections ?? [], section) });
    });
    return () => {
      live = false;
      if (opened.current) void call('locks.closeSection', { section });
    };
  }, [section]);

  if (closed === 'loading') return null;
  if (closed === null) return <>{children}</>;

  const open = async () => {
    if (busy) return;
    setBusy(true);
    const r = await call('locks.openSection', { section, pin });
    setBusy(false);
    setPin('');
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    opened.current = true;
    setClosed(null);
  };

  const placeholder = msg(closed.hasSectionPin ? 'locks.secPinPh' : 'role.pinPh');
  return (
    <section class="card lock-card section-gate">
      <span class="lock-icon" aria-hidden="true">
        <Icon name="lock" size={24} />
      </span>
      {closed.label && <h2 class="lock-card-title">{closed.label}</h2>}
      <p class="muted lock-card-text">{msg('locks.sectionLocked')}</p>
      <div class="lock-inline">
        <PinField
          value={pin}
          onValue={setPin}
          max={APP_PIN_MAX}
          placeholder={placeholder}
          aria-label={placeholder}
          onEnter={() => void open()}
        />
        <button type="button" class="btn btn-primary" disabled={busy} onClick={() => void open()}>
          {msg('locks.unlock')}
        </button>
      </div>
    </section>
  );
}
