// Saving what the core makes: a feature's PDF operation answers {fileName, pdfBase64}
// (sales/documents_api.hpp, pdfReply) and the page saves it as a download.
import { call } from './api';

// Saves data as a file through the page's download: a link with `download`, clicked
// once. True when the download was handed to the browser.
export function saveBlob(fileName: string, blob: Blob): boolean {
  try {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download has read the data long before this; revoking at once can cut it short.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return true;
  } catch {
    return false;
  }
}

// Standard base64, as the core's replies carry binary files; null when it is not base64.
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> | null {
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return null;
  }
}

// The bytes as standard base64, in slices so that large files do not overflow the
// argument list of String.fromCharCode.
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// Calls a feature's PDF operation and saves the file it returns under the name it gives.
// True only when the file was handed to the download; the caller shows its own messages.
export async function downloadPdf(operation: string, body: Record<string, unknown> = {}): Promise<boolean> {
  const reply = await call<{ fileName?: unknown; pdfBase64?: unknown }>(operation, body);
  if (!reply.ok || typeof reply.fileName !== 'string' || typeof reply.pdfBase64 !== 'string') return false;
  const bytes = base64ToBytes(reply.pdfBase64);
  if (!bytes || bytes.length === 0) return false;
  return saveBlob(reply.fileName, new Blob([bytes], { type: 'application/pdf' }));
}
