import { afterEach, describe, expect, it, vi } from 'vitest';
import { groupCode, pinDigits, recoveryChars } from './pinText';
import { applyLocksState, isLocked, lockInfo, resetLockInfoForTest, setLocked, type LocksState } from './lockState';
import { sectionShown } from './SectionGate';
import { createPrinter, type PrintHost } from '../../../web/src/print';
import { shortcutFor } from '../../shell/web/shortcuts';

afterEach(() => resetLockInfoForTest());

describe('PIN and recovery fields', () => {
  it('keep what an entry can hold', () => {
    const pins: [string, number, string][] = [
      ['12a3', 4, '123'],
      ['۱۲۳۴', 4, '1234'],
      ['123456', 4, '1234'],
      ['1234567890123', 12, '123456789012'],
      [' 12 ', 12, '12'],
    ];
    for (const [typed, max, kept] of pins) expect(pinDigits(typed, max), typed).toBe(kept);
    const codes: [string, string][] = [
      ['ab12-cd34 ef56', 'AB12CD34EF56'],
      ['é/ß?z9', 'Z9'],
      ['0123456789abcdefXYZ', '0123456789ABCDEF'],
      // Pasted as shown or as written down: cleaned first, then cut to the code's length.
      ['F72E A3F3 3F3D 1281', 'F72EA3F33F3D1281'],
      ['  f72e-a3f3-3f3d-1281  ', 'F72EA3F33F3D1281'],
      ['F72E\u00a0A3F3 – 3F3D\t1281 extra', 'F72EA3F33F3D1281'],
      ['AB۱۲CD٣٤', 'AB12CD34'],
    ];
    for (const [typed, kept] of codes) expect(recoveryChars(typed), typed).toBe(kept);
    expect(groupCode('0123456789ABCDEF')).toBe('0123 4567 89AB CDEF');
    expect(groupCode('ABCDEF')).toBe('ABCD EF');
  });
});

describe('sectionShown', () => {
  it('opens a section that is not locked, or when no PIN of either kind exists', () => {
    const cases: [Record<string, boolean>, boolean, boolean, boolean][] = [
      [{}, true, true, true],
      [{ products: false }, true, false, true],
      [{ products: true }, false, false, true],
      [{ products: true }, true, false, false],
      [{ products: true }, false, true, false],
      [{ accounting: true }, true, true, true], // another section
    ];
    for (const [locks, hasPin, hasSectionPin, shown] of cases)
      expect(sectionShown({ locks, hasPin, hasSectionPin }, 'products'), JSON.stringify([locks, hasPin, hasSectionPin])).toBe(shown);
  });
});

describe('the locked program', () => {
  it('keeps the roles of the first state it heard', () => {
    const state = (seller: boolean, locked: boolean) => ({ locked, hasPin: true, seller, viewer: false, autoLockMin: 5 }) as LocksState;
    applyLocksState(state(true, true));
    applyLocksState(state(false, false));
    expect(lockInfo()).toEqual({ locked: false, hasPin: true, autoLockMin: 5, seller: true, viewer: false });
  });

  it('answers no shortcut and prints nothing', () => {
    const opened = vi.fn();
    const host: PrintHost = { fill: vi.fn(), clear: vi.fn(), setPrinting: vi.fn(), openDialog: opened, onAfterPrint: () => () => {} };
    const print = createPrinter(host);
    const key = { key: 'p', code: 'KeyP', altKey: false, ctrlKey: false, metaKey: false, shiftKey: false };
    const ctrlK = { ...key, key: 'k', code: 'KeyK', ctrlKey: true };

    setLocked(true);
    expect(isLocked()).toBe(true);
    expect(shortcutFor(key, false)).toBeNull();
    expect(shortcutFor(ctrlK, false)).toBeNull();
    print({} as Element);
    expect(host.fill).not.toHaveBeenCalled();

    setLocked(false);
    expect(shortcutFor(key, false)).toEqual({ kind: 'print' });
    expect(shortcutFor(ctrlK, false)).toEqual({ kind: 'togglePalette' });
    print({} as Element);
    expect(host.fill).toHaveBeenCalledTimes(1);
  });
});
