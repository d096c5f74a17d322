// A tip shown above a page until the user dismisses it; the choice is kept in the
// preference veldo:ui:hint:<id>.
import { msg } from '../app/i18n';
import { usePref } from '../usePref';
import { Icon } from './icons';
import './ui.css';

export function HintBanner({ id, text }: { id: string; text: string }) {
  const [shown, setShown] = usePref<boolean>(`veldo:ui:hint:${id}`, true);
  if (shown !== true) return null;
  return (
    <div class="hint-banner" role="note">
      <span class="hint-icon">
        <Icon name="info" size={18} />
      </span>
      <span class="hint-text">{text}</span>
      <button type="button" class="hint-close" aria-label={msg('common.close')} title={msg('common.close')} onClick={() => setShown(false)}>
        <Icon name="close" size={16} />
      </button>
    </div>
  );
}
