import { describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ call: vi.fn() }));
vi.mock('./api', () => api);

import { base64ToBytes, bytesToBase64, downloadPdf } from './documents';
import { readCsvFile } from './csv';

describe('file bytes in replies', () => {
  it('round-trips every byte value and files larger than one slice', () => {
    const bytes = new Uint8Array(70000).map((_, i) => (i * 7) % 256);
    const text = bytesToBase64(bytes);
    expect(text.slice(0, 8)).toBe(btoa(String.fromCharCode(0, 7, 14, 21, 28, 35)));
    const back = base64ToBytes(text);
    expect(back?.length).toBe(bytes.length);
    expect(back?.every((b, i) => b === bytes[i])).toBe(true);
    expect(base64ToBytes('not base64!')).toBeNull();
  });

  it('saves nothing when the operation fails or its reply is not a file', async () => {
    for (const reply of [
      { ok: false, error: 'no' },
      { ok: true, fileName: 'a.pdf' },
      { ok: true, fileName: 'a.pdf', pdfBase64: '' },
      { ok: true, fileName: 'a.pdf', pdfBase64: '%%%' },
      { ok: true, pdfBase64: 'JVBERi0=' },
    ]) {
      api.call.mockResolvedValueOnce(reply);
      expect(await downloadPdf('sales.receiptPdf', { id: 'x' })).toBe(false);
    }
    expect(api.call).toHaveBeenLastCalledWith('sales.receiptPdf', { id: 'x' });
  });

  it('hands a picked file to csv.parse as base64', async () => {
    api.call.mockResolvedValueOnce({ ok: true, rows: [['a', 'b']] });
    const file = new Blob([new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0x2c, 0x62])]);
    expect(await readCsvFile(file)).toEqual({ ok: true, rows: [['a', 'b']] });
    expect(api.call).toHaveBeenLastCalledWith('csv.parse', { data: '77u/YSxi' });
  });
});
