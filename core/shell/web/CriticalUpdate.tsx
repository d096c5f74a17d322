// The critical-update window of the desktop program: it covers everything and nothing
// behind it can be reached, by pointer or keyboard, until the user installs (or
// downloads) the release or closes the program.
import { useEffect, useRef } from 'preact/hooks';
import { msg } from '../../../web/src/app/i18n';
import { closeApp, isDesktop } from '../../../web/src/host';
import { Icon } from '../../../web/src/ui/icons';
import { ReleaseButton } from './UpdateBanner';
import { isBlocking, useInstaller, useRelease } from './useRelease';
import './update.css';

// Every key stops here, so no shortcut of the frame runs behind the window; Tab only
// cycles through the window's own buttons. Buttons still act on Enter and Space (the
// browser's default action is kept).
function useKeyTrap(box: { current: HTMLElement | null }, active: boolean) {
  useEffect(() => {
    if (!active) return;
    const focusables = () => Array.from(box.current?.querySelectorAll<HTMLElement>('button:not([disabled])') ?? []);
    focusables()[0]?.focus();
    const onKey = (e: KeyboardEvent) => {
      e.stopPropagation();
      const inside = box.current?.contains(document.activeElement as Node) ?? false;
      if (e.key === 'Tab') {
        e.preventDefault();
        const list = focusables();
        if (list.length === 0) return;
        const at = list.indexOf(document.activeElement as HTMLElement);
        const next = at < 0 ? 0 : (at + (e.shiftKey ? list.length - 1 : 1)) % list.length;
        list[next]!.focus();
      } else if (!inside || e.key === 'Escape') {
        e.preventDefault();
      }
    };
    // Focus that lands behind the window (a click cannot, a script might) comes back.
    const onFocus = (e: FocusEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) focusables()[0]?.focus();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('focusin', onFocus, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('focusin', onFocus, true);
    };
  }, [active]);
}

export function CriticalUpdate() {
  const { offer, percentTexts } = useRelease();
  const shown = isBlocking(offer, isDesktop());
  const installer = useInstaller(shown ? offer : null);
  const box = useRef<HTMLDivElement>(null);
  useKeyTrap(box, shown);
  if (!shown || !offer) return null;
  return (
    <div class="update-critical-backdrop">
      <div
        ref={box}
        class="update-critical"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="update-critical-title"
        aria-describedby="update-critical-desc"
      >
        <div class="update-critical-head">
          <span class="update-critical-icon">
            <Icon name="alert" size={22} />
          </span>
          <h2 id="update-critical-title">{msg('update.criticalTitle')}</h2>
        </div>
        <p id="update-critical-desc" class="update-critical-desc">
          {msg('update.criticalDesc')}
        </p>
        <dl class="update-versions">
          <div>
            <dt>{msg('update.newVersion')}</dt>
            <dd class="ltr">{offer.versionText}</dd>
          </div>
          <div>
            <dt>{msg('update.current')}</dt>
            <dd class="ltr">{offer.currentText}</dd>
          </div>
        </dl>
        {offer.notes && <p class="update-notes update-critical-notes">{offer.notes}</p>}
        {installer.failed && (
          <p class="update-failed" role="alert">
            {msg('update.failed')}
          </p>
        )}
        {installer.notice && (
          <p class="update-notice" role="status">
            {installer.notice}
          </p>
        )}
        <div class="update-critical-actions">
          <ReleaseButton installer={installer} percentTexts={percentTexts} />
          <button type="button" class="btn" onClick={closeApp}>
            {msg('update.closeApp')}
          </button>
        </div>
      </div>
    </div>
  );
}
