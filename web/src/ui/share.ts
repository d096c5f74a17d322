// Sharing a text through WhatsApp: the text goes to the clipboard first (so it is at
// hand even when the link is blocked), then WhatsApp's click-to-chat page opens with it,
// in the system browser on the desktop (host.ts).
import { copyText, openExternal } from '../host';

export function whatsappLink(text: string): string {
  return `https://wa.me/?text=${encodeURIComponent(text)}`;
}

export type ShareResult = 'opened' | 'copied' | 'failed';

// 'opened' when the page opened, else 'copied' when the copy worked, else 'failed'.
// Callers show common.waOpened, or their own message for a copied text.
export async function shareViaWhatsApp(text: string): Promise<ShareResult> {
  const copied = await copyText(text);
  if (await openExternal(whatsappLink(text))) return 'opened';
  return copied ? 'copied' : 'failed';
}
