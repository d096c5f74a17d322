import { describe, expect, it } from 'vitest';
import { isQuotaReply, storageBannerOf } from './storageHealth';

describe('storage banner', () => {
  const health = (quota: boolean, strained: boolean) => ({ ok: !quota && !strained, quota, strained, bytes: 1 });

  it.each([
    [health(true, false), 'quota'],
    [health(true, true), 'quota'],
    [health(false, true), 'strained'],
    [health(false, false), null],
    [null, null],
  ] as const)('%o shows %s', (h, kind) => {
    expect(storageBannerOf(h)).toBe(kind);
  });

  it('is raised again by a reply refused for lack of room only', () => {
    expect(isQuotaReply({ ok: false, error: 'x', storage: 'quota' })).toBe(true);
    expect(isQuotaReply({ ok: false, error: 'x' })).toBe(false);
    expect(isQuotaReply({ ok: true, storage: 'quota' })).toBe(false);
  });
});
