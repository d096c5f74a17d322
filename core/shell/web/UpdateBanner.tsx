// The banner of a newer release, above the page: its version and notes, the install (or
// download, or in a browser reload) button and "later". A critical release on the desktop
// takes the blocking window instead (CriticalUpdate).
import { msg } from '../../../web/src/app/i18n';
import { isDesktop } from '../../../web/src/host';
import { Icon } from '../../../web/src/ui/icons';
import { dismissRelease, isBlocking, percentText, useInstaller, useRelease, type Installer } from './useRelease';
import './update.css';

// The release's main button, or the "no link" text where there is nothing to press.
export function ReleaseButton({ installer, percentTexts }: { installer: Installer; percentTexts: string[] }) {
  const { action, percent, run } = installer;
  if (action === 'noUrl') return <span class="update-nourl">{msg('update.noUrl')}</span>;
  const label =
    percent !== null
      ? msg('update.installing', { n: percentText(percentTexts, percent) })
      : action === 'install'
        ? msg('update.installNow')
        : action === 'download'
          ? msg('update.download')
          : msg('update.refreshWeb');
  return (
    <button type="button" class="btn btn-primary update-action" disabled={percent !== null} onClick={run}>
      {label}
    </button>
  );
}

export function UpdateBanner() {
  const { offer, percentTexts } = useRelease();
  const shown = offer !== null && !isBlocking(offer, isDesktop());
  const installer = useInstaller(shown ? offer : null);
  if (!shown) return null;
  return (
    <div class="update-banner" role="status" data-version={offer.version}>
      <span class="update-banner-icon">
        <Icon name="sync" size={18} />
      </span>
      <div class="update-banner-body">
        <strong class="update-banner-title">{msg('update.available', { v: offer.versionText })}</strong>
        {offer.notes && <p class="update-notes">{offer.notes}</p>}
        {installer.failed && (
          <p class="update-failed" role="alert">
            {msg('update.failed')}
          </p>
        )}
      </div>
      <div class="update-banner-actions">
        <ReleaseButton installer={installer} percentTexts={percentTexts} />
        <button
          type="button"
          class="btn update-later"
          disabled={installer.percent !== null}
          onClick={() => void dismissRelease(offer.version)}
        >
          {msg('update.later')}
        </button>
      </div>
    </div>
  );
}
