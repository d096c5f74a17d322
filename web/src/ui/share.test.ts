import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({ copyText: vi.fn(), openExternal: vi.fn(), order: [] as string[] }));
vi.mock('../host', () => ({
  copyText: async (text: string) => {
    host.order.push('copy');
    return host.copyText(text);
  },
  openExternal: async (url: string) => {
    host.order.push('open');
    return host.openExternal(url);
  },
}));

import { shareViaWhatsApp } from './share';

describe('shareViaWhatsApp', () => {
  beforeEach(() => {
    host.copyText.mockReset();
    host.openExternal.mockReset();
    host.order.length = 0;
  });

  it('copies first, then opens the share page with the text encoded', async () => {
    host.copyText.mockResolvedValue(true);
    host.openExternal.mockResolvedValue(true);
    expect(await shareViaWhatsApp('فاکتور ۱۲ & total=5?')).toBe('opened');
    expect(host.order).toEqual(['copy', 'open']);
    expect(host.copyText).toHaveBeenCalledWith('فاکتور ۱۲ & total=5?');
    const url = host.openExternal.mock.calls[0][0] as string;
    expect(url.startsWith('https://wa.me/?text=')).toBe(true);
    expect(new URL(url).searchParams.get('text')).toBe('فاکتور ۱۲ & total=5?');
  });

  it('tells what still worked when the page could not open', async () => {
    const cases: [boolean, boolean, string][] = [
      [false, true, 'opened'],
      [true, false, 'copied'],
      [false, false, 'failed'],
    ];
    for (const [copied, opened, result] of cases) {
      host.copyText.mockResolvedValue(copied);
      host.openExternal.mockResolvedValue(opened);
      expect(await shareViaWhatsApp('x')).toBe(result);
    }
  });
});
