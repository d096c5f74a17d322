import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({ desktop: false, copyText: vi.fn(), openExternal: vi.fn() }));
vi.mock('../../web/src/host', () => ({
  isDesktop: () => host.desktop,
  copyText: (text: string) => host.copyText(text),
  openExternal: (url: string) => host.openExternal(url),
}));

import { appleTouch, sendMessage } from './sendMessage';

const linux = { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', touchPoints: 0 };
const android = { userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8)', touchPoints: 5 };
const touchMac = { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', touchPoints: 5 };
const mac = { userAgent: touchMac.userAgent, touchPoints: 0 };

describe('sendMessage', () => {
  beforeEach(() => {
    host.desktop = false;
    host.copyText.mockReset().mockResolvedValue(true);
    host.openExternal.mockReset().mockResolvedValue(true);
  });

  it('opens the sms link where a messenger can take it, and copies the text first', async () => {
    const cases: [string, boolean, typeof linux, string][] = [
      ['the program’s own window, even on a computer', true, linux, 'sms'],
      ['a phone browser', false, android, 'sms'],
      ['an iPad that says Macintosh', false, touchMac, 'sms'],
      ['a computer’s browser: copied only', false, linux, 'copied'],
      ['a Macintosh without touch: copied only', false, mac, 'copied'],
    ];
    for (const [what, desktop, device, result] of cases) {
      host.desktop = desktop;
      host.openExternal.mockClear();
      expect(await sendMessage('متن', 'sms:0912?body=x', device), what).toBe(result);
      expect(host.openExternal.mock.calls.length, what).toBe(result === 'sms' ? 1 : 0);
      if (result === 'sms') expect(host.openExternal).toHaveBeenCalledWith('sms:0912?body=x');
    }
    expect(host.copyText).toHaveBeenCalledWith('متن');
  });

  it('tells what still worked when the messenger did not open', async () => {
    host.desktop = true;
    host.openExternal.mockResolvedValue(false);
    expect(await sendMessage('x', 'sms:1?body=x', linux)).toBe('copied');
    host.copyText.mockResolvedValue(false);
    expect(await sendMessage('x', 'sms:1?body=x', linux)).toBe('failed');
  });

  it('shares through WhatsApp when there is no phone', async () => {
    expect(await sendMessage('x', '', linux)).toBe('wa');
    expect(host.openExternal.mock.calls[0][0]).toMatch(/^https:\/\/wa\.me\/\?text=x$/);
    host.openExternal.mockResolvedValue(false);
    expect(await sendMessage('x', '', linux)).toBe('copied');
  });

  it('knows the devices that want "&" before the body', () => {
    expect([linux, android, touchMac, mac, { userAgent: 'iPhone', touchPoints: 5 }].map((d) => appleTouch(d))).toEqual([
      false, false, true, false, true,
    ]);
  });
});
