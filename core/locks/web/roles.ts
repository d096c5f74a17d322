// Seller mode and the read-only rule as the page applies them. Both come from the first
// locks.state of the page (the shell reads it at start); entering or leaving seller mode
// reloads the page, so the value never goes stale.
import { msg } from '../../../web/src/app/i18n';
import { toast } from '../../../web/src/ui/toast';
import { lockInfo, useLockInfo } from './lockState';

// Buying prices, profits and accounting are hidden from sellers.
export function isSeller(): boolean {
  return lockInfo().seller;
}

// A team viewer may look but not change anything.
export function isViewer(): boolean {
  return lockInfo().viewer;
}

// Refuses a change for a viewer: shows why and answers true, so the caller stops.
export function blockViewer(): boolean {
  if (!isViewer()) return false;
  toast(msg('role.viewerBlock'), 'error');
  return true;
}

// For screens: `readonly` hides their add, edit and delete controls; every changing
// action calls `block()` first and stops when it answers true.
export function useReadOnly(): { readonly: boolean; block: () => boolean } {
  const { viewer } = useLockInfo();
  return { readonly: viewer, block: blockViewer };
}

// Seller mode changes take effect through a reload, a moment after the answer so that
// its toast can be seen.
export const SELLER_RELOAD_MS = 400;

export function reloadSoon(delayMs = SELLER_RELOAD_MS) {
  setTimeout(() => location.reload(), delayMs);
}
