// The storage banner above the page: the disk is full (a change was refused for lack of
// room) or the data has grown large. The health is read at start, every 60 s, when the
// window gains focus and right after a reply that failed for lack of room.
import { useEffect, useState } from 'preact/hooks';
import { call, observeReplies } from '../../../web/src/api';
import { msg } from '../../../web/src/app/i18n';
import { Icon } from '../../../web/src/ui/icons';
import { isQuotaReply, STORAGE_CHECK_MS, storageBannerOf, type StorageHealth } from './storageHealth';
import './storage.css';

export function StorageBanner() {
  const [health, setHealth] = useState<StorageHealth | null>(null);
  useEffect(() => {
    let live = true;
    const load = () =>
      void call<{ health: StorageHealth }>('storage.health').then((r) => {
        if (live && r.ok) setHealth(r.health);
      });
    load();
    const timer = window.setInterval(load, STORAGE_CHECK_MS);
    window.addEventListener('focus', load);
    const off = observeReplies((reply) => {
      if (isQuotaReply(reply)) load();
    });
    return () => {
      live = false;
      window.clearInterval(timer);
      window.removeEventListener('focus', load);
      off();
    };
  }, []);
  const kind = storageBannerOf(health);
  if (!kind) return null;
  return (
    <div class={`storage-banner storage-${kind}`} role={kind === 'quota' ? 'alert' : 'status'} data-kind={kind}>
      <span class="storage-banner-icon">
        <Icon name="alert" size={18} />
      </span>
      <div class="storage-banner-body">
        <strong class="storage-banner-title">{msg(kind === 'quota' ? 'storage.quotaTitle' : 'storage.strainedTitle')}</strong>
        <p class="storage-banner-desc">{msg(kind === 'quota' ? 'storage.quotaDesc' : 'storage.strainedDesc')}</p>
      </div>
    </div>
  );
}
