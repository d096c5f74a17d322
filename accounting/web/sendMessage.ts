// Sending a text message to a party: the text always goes to the clipboard first, then
// the system messenger opens with it. The core builds the sms: link (only the phone's
// digits and "+", and the separator this device wants before the body); this file only
// decides, for the device at hand, whether the link can be opened. The statement, hall
// reservations and the club send their texts the same way.
import { copyText, isDesktop, openExternal } from '../../web/src/host';
import { shareViaWhatsApp } from '../../web/src/ui/share';

export type SendResult = 'sms' | 'wa' | 'copied' | 'failed';

export interface Device {
  userAgent: string;
  touchPoints: number;
}

function currentDevice(): Device {
  return { userAgent: navigator.userAgent, touchPoints: navigator.maxTouchPoints ?? 0 };
}

// iPhone, iPad and an iPad that presents itself as a touch Macintosh: they want "&"
// before the body of an sms: link. Sent to the core as `appleTouch`.
export function appleTouch(d: Device = currentDevice()): boolean {
  return /iPhone|iPad|iPod/.test(d.userAgent) || (/Macintosh/.test(d.userAgent) && d.touchPoints > 1);
}

// A phone or tablet browser, where an sms: link reaches a messenger.
function phoneBrowser(d: Device): boolean {
  return /Android|iPhone|iPad|iPod/.test(d.userAgent) || (/Macintosh/.test(d.userAgent) && d.touchPoints > 1);
}

// `smsLink` empty (no phone digits): the text is shared through WhatsApp. Otherwise the
// text is copied, and the link opens through the system opener in the program's own
// window, and in a browser only on a phone or tablet. 'sms' when opened, else 'copied'
// when the copy worked, else 'failed'.
export async function sendMessage(text: string, smsLink: string, device: Device = currentDevice()): Promise<SendResult> {
  if (!smsLink) {
    const shared = await shareViaWhatsApp(text);
    return shared === 'opened' ? 'wa' : shared;
  }
  const copied = await copyText(text);
  if ((isDesktop() || phoneBrowser(device)) && (await openExternal(smsLink))) return 'sms';
  return copied ? 'copied' : 'failed';
}

// The message key to show for a result: the caller's own one for a copied text.
export function sendResultKey(result: SendResult, copiedKey: string): string {
  return result === 'sms' ? 'common.smsOpened' : result === 'wa' ? 'common.waOpened' : result === 'copied' ? copiedKey : 'common.error';
}
