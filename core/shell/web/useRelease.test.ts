import { describe, expect, it } from 'vitest';
import { isBlocking, percentText, releaseAction, type ReleaseOffer } from './useRelease';

describe('the release button', () => {
  it('follows the updater package, the address and the place the page runs in', () => {
    const cases: [Parameters<typeof releaseAction>[0], string][] = [
      [{ desktop: true, hasPackage: true, hasUrl: true, installFailed: false }, 'install'],
      [{ desktop: true, hasPackage: true, hasUrl: false, installFailed: false }, 'install'],
      [{ desktop: true, hasPackage: false, hasUrl: true, installFailed: false }, 'download'],
      [{ desktop: true, hasPackage: false, hasUrl: false, installFailed: false }, 'noUrl'],
      // A failed install offers the manual download instead.
      [{ desktop: true, hasPackage: true, hasUrl: true, installFailed: true }, 'download'],
      [{ desktop: true, hasPackage: true, hasUrl: false, installFailed: true }, 'noUrl'],
      [{ desktop: false, hasPackage: false, hasUrl: true, installFailed: false }, 'refresh'],
      [{ desktop: false, hasPackage: false, hasUrl: false, installFailed: false }, 'refresh'],
    ];
    for (const [input, action] of cases) expect(releaseAction(input), JSON.stringify(input)).toBe(action);
  });

  it('blocks only for a critical release on the desktop', () => {
    const offer = (critical: boolean): ReleaseOffer => ({ version: '9.0.0', critical, notes: '', versionText: '9.0.0', currentText: '1.0.0' });
    expect(isBlocking(offer(true), true)).toBe(true);
    expect(isBlocking(offer(true), false)).toBe(false);
    expect(isBlocking(offer(false), true)).toBe(false);
    expect(isBlocking(null, true)).toBe(false);
  });

  it('shows the percentage in the digits the core gave', () => {
    const texts = Array.from({ length: 101 }, (_, i) => `<${i}>`);
    expect([0, 45.4, 99.6, 130, -3].map((p) => percentText(texts, p))).toEqual(['<0>', '<45>', '<100>', '<100>', '<0>']);
    expect(percentText([], 7)).toBe('7');
  });
});
