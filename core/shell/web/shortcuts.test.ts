import { describe, expect, it } from 'vitest';
import { menuHint, shortcutFor, type KeyPress } from './shortcuts';

function press(key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress {
  return { key, code, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...mods };
}

describe('shortcutFor', () => {
  it('maps single keys in the Latin and the Persian layout', () => {
    const cases: [KeyPress, unknown][] = [
      [press('F1', 'F1'), { kind: 'keysHelp' }],
      [press('F2', 'F2'), { kind: 'inventoryEntry', direction: 'in' }],
      [press('F3', 'F3'), { kind: 'inventoryEntry', direction: 'out' }],
      [press('p', 'KeyP'), { kind: 'print' }],
      [press('چ', 'BracketRight'), { kind: 'print' }],
      [press('ح', 'KeyP'), { kind: 'print' }], // another layout: the physical key
      [press('س', 'KeyS'), { kind: 'accountingTab', tab: 'persons' }],
      [press('ی', 'KeyD'), { kind: 'accountingTab', tab: 'dash' }],
      [press('ا', 'KeyH'), { kind: 'module', name: 'sync' }],
      [press('/', 'Slash'), { kind: 'openPalette' }],
      [press('؟', 'Slash', { shiftKey: true }), { kind: 'openPalette' }],
      [press('x', 'KeyX'), null],
      // A Latin letter on a remapped layout counts by the letter, not the key.
      [press('o', 'KeyP'), null],
    ];
    for (const [e, action] of cases) expect(shortcutFor(e, false), `${e.key}/${e.code}`).toEqual(action);
  });

  it('keeps single keys and Alt digits away from fields and modifiers', () => {
    expect(shortcutFor(press('p', 'KeyP'), true)).toBeNull();
    expect(shortcutFor(press('F1', 'F1'), true)).toBeNull();
    expect(shortcutFor(press('p', 'KeyP', { ctrlKey: true }), false)).toBeNull();
    expect(shortcutFor(press('p', 'KeyP', { altKey: true }), false)).toBeNull();
    expect(shortcutFor(press('/', 'Slash', { metaKey: true }), false)).toBeNull();
    expect(shortcutFor(press('1', 'Digit1', { altKey: true }), true)).toBeNull();
    expect(shortcutFor(press('1', 'Digit1', { altKey: true, ctrlKey: true }), false)).toBeNull();
  });

  it('goes to the 1st … 10th menu page with Alt+1 … Alt+0', () => {
    expect(shortcutFor(press('1', 'Digit1', { altKey: true }), false)).toEqual({ kind: 'menuPage', index: 0 });
    expect(shortcutFor(press('¡', 'Digit1', { altKey: true }), false)).toEqual({ kind: 'menuPage', index: 0 });
    expect(shortcutFor(press('9', 'Digit9', { altKey: true }), false)).toEqual({ kind: 'menuPage', index: 8 });
    expect(shortcutFor(press('۰', 'Digit0', { altKey: true }), false)).toEqual({ kind: 'menuPage', index: 9 });
    expect(shortcutFor(press('۳', '', { altKey: true }), false)).toEqual({ kind: 'menuPage', index: 2 });
    expect(shortcutFor(press('1', 'Digit1'), false)).toBeNull();
    expect([0, 8, 9].map(menuHint)).toEqual(['Alt+1', 'Alt+9', 'Alt+0']);
  });

  it('toggles the palette with Ctrl/Cmd+K anywhere and undoes with Ctrl/Cmd+Z outside fields', () => {
    for (const inField of [false, true]) {
      expect(shortcutFor(press('k', 'KeyK', { ctrlKey: true }), inField)).toEqual({ kind: 'togglePalette' });
      expect(shortcutFor(press('ن', 'KeyK', { metaKey: true }), inField)).toEqual({ kind: 'togglePalette' });
      expect(shortcutFor(press('Escape', 'Escape'), inField)).toEqual({ kind: 'escape' });
    }
    expect(shortcutFor(press('z', 'KeyZ', { ctrlKey: true }), false)).toEqual({ kind: 'module', name: 'undo' });
    expect(shortcutFor(press('ض', 'KeyZ', { metaKey: true }), false)).toEqual({ kind: 'module', name: 'undo' });
    expect(shortcutFor(press('z', 'KeyZ', { ctrlKey: true }), true)).toBeNull();
    expect(shortcutFor(press('Z', 'KeyZ', { ctrlKey: true, shiftKey: true }), false)).toBeNull();
  });
});
