// Copying text, opening outside links and sharing a text through WhatsApp. In a browser
// these use the page's own means; the desktop host can take them over later.

// Copies through the clipboard API, else through a hidden text area and the old copy
// command (older web views, pages without clipboard permission).
export async function copyText(text: string): Promise<boolean> {
  try {
    if (typeof navigator !== 'undefined' && navigator.clipboard && window.isSecureContext) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall through to the text-area copy
  }
  return copyWithTextArea(text);
}

function copyWithTextArea(text: string): boolean {
  if (typeof document === 'undefined') return false;
  const area = document.createElement('textarea');
  const focused = document.activeElement as HTMLElement | null;
  try {
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.top = '0';
    area.style.insetInlineStart = '0';
    area.style.opacity = '0';
    area.style.pointerEvents = 'none';
    document.body.appendChild(area);
    area.select();
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
    focused?.focus?.();
  }
}

// Opens a link in a new browser tab. The new tab is cut from this page by clearing its
// opener (asking window.open for "noopener" would make it return null even on success,
// and the caller could no longer tell an opened link from a blocked one).
export function openExternal(url: string): boolean {
  try {
    const opened = window.open(url, '_blank');
    if (!opened) return false;
    try {
      opened.opener = null;
    } catch {
      // some browsers keep opener read-only; the tab still opened
    }
    return true;
  } catch {
    return false;
  }
}

export function whatsappLink(text: string): string {
  return `https://wa.me/?text=${encodeURIComponent(text)}`;
}

export type ShareResult = 'opened' | 'copied' | 'failed';

// Copies the text first (so it is at hand even when the link is blocked), then opens
// WhatsApp's share link carrying it.
export async function shareText(text: string): Promise<ShareResult> {
  const copied = await copyText(text);
  if (openExternal(whatsappLink(text))) return 'opened';
  return copied ? 'copied' : 'failed';
}
