// CSV files in the page: the core writes and reads them (sales/csv.hpp); the page only
// saves the text it is given and hands a picked file's bytes over.
import { call, type Reply } from './api';
import { msg } from './app/i18n';
import { bytesToBase64, saveBlob } from './documents';

// Saves a text as a download (a CSV text from the core already starts with its byte
// order mark). True when the download was handed to the browser.
export function downloadText(fileName: string, text: string, mime = 'text/csv;charset=utf-8'): boolean {
  return saveBlob(fileName, new Blob([text], { type: mime }));
}

// The rows of a picked file, read by the core (UTF-8, or Windows-1256 for older Persian
// and Arabic files), or the error text to show.
export async function readCsvFile(file: Blob): Promise<Reply<{ rows: string[][] }>> {
  let data: string;
  try {
    data = bytesToBase64(new Uint8Array(await file.arrayBuffer()));
  } catch {
    return { ok: false, error: msg('docs.csvUnreadable') };
  }
  return call<{ rows: string[][] }>('csv.parse', { data });
}
