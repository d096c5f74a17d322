// The window-wide keyboard shortcuts as a pure mapping from a key press to an action.
// Single keys also answer to the character the Persian layout puts on the same key.
// The shell runs the action; actions of modules that are not built are ignored there.
import { isLocked } from '../../locks/web/lockState';

export type ShortcutAction =
  | { kind: 'keysHelp' }
  | { kind: 'print' }
  | { kind: 'openPalette' }
  | { kind: 'togglePalette' }
  | { kind: 'escape' }
  | { kind: 'menuPage'; index: number } // 0-based position among the visible menu pages
  | { kind: 'inventoryEntry'; direction: 'in' | 'out' }
  | { kind: 'accountingTab'; tab: 'persons' | 'dash' }
  | { kind: 'module'; name: ModuleAction };

// Actions another module supplies when it lands (sync engine, undo).
export type ModuleAction = 'sync' | 'undo';

export interface KeyPress {
  key: string;
  code: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

// A single key matches its Latin letter, its Persian-layout character, or — on a layout
// that gives neither — the physical key.
interface SingleKey {
  chars: string[];
  code: string;
  action: ShortcutAction;
}

const SINGLE_KEYS: SingleKey[] = [
  { chars: ['p', 'P', 'چ'], code: 'KeyP', action: { kind: 'print' } },
  { chars: ['s', 'S', 'س'], code: 'KeyS', action: { kind: 'accountingTab', tab: 'persons' } },
  { chars: ['d', 'D', 'ی', 'ي'], code: 'KeyD', action: { kind: 'accountingTab', tab: 'dash' } },
  { chars: ['h', 'H', 'ا'], code: 'KeyH', action: { kind: 'module', name: 'sync' } },
  { chars: ['/', '؟'], code: 'Slash', action: { kind: 'openPalette' } },
];

const FUNCTION_KEYS: Record<string, ShortcutAction> = {
  F1: { kind: 'keysHelp' },
  F2: { kind: 'inventoryEntry', direction: 'in' },
  F3: { kind: 'inventoryEntry', direction: 'out' },
};

function isAsciiChar(key: string) {
  return key.length === 1 && key.charCodeAt(0) < 128;
}

function matches(e: KeyPress, chars: string[], code: string) {
  if (chars.includes(e.key)) return true;
  return !isAsciiChar(e.key) && e.code === code;
}

// Alt+1 … Alt+9 give 0 … 8, Alt+0 gives 9. The physical key is read first because
// Alt changes the character on some systems.
function digitIndex(e: KeyPress): number | null {
  const m = /^(?:Digit|Numpad)([0-9])$/.exec(e.code);
  let d = m ? Number(m[1]) : NaN;
  if (Number.isNaN(d)) {
    const i = '0123456789'.indexOf(e.key);
    const p = '۰۱۲۳۴۵۶۷۸۹'.indexOf(e.key);
    d = i >= 0 ? i : p;
  }
  if (d < 0 || Number.isNaN(d)) return null;
  return d === 0 ? 9 : d - 1;
}

// `inField`: the focus is in an input, text area, list box or editable text.
// While the program is locked no key does anything here.
export function shortcutFor(e: KeyPress, inField: boolean): ShortcutAction | null {
  if (isLocked()) return null;
  const command = e.ctrlKey || e.metaKey;

  if (e.key === 'Escape') return { kind: 'escape' };
  if (command && matches(e, ['k', 'K', 'ن'], 'KeyK')) return { kind: 'togglePalette' };
  if (command && !e.shiftKey && !inField && matches(e, ['z', 'Z', 'ض'], 'KeyZ')) return { kind: 'module', name: 'undo' };
  if (command) return null;

  if (e.altKey) {
    if (inField) return null;
    const index = digitIndex(e);
    return index === null ? null : { kind: 'menuPage', index };
  }

  if (inField) return null;
  if (e.key in FUNCTION_KEYS) return FUNCTION_KEYS[e.key];
  for (const k of SINGLE_KEYS) if (matches(e, k.chars, k.code)) return k.action;
  return null;
}

// Where typing goes: keys there belong to the field, not to the shortcuts.
export function isTypingTarget(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if ((el as HTMLElement).isContentEditable) return true;
  return el.closest('[role="listbox"]') !== null;
}

// The hint shown beside the i-th visible menu page.
export function menuHint(index: number): string {
  return index < 9 ? `Alt+${index + 1}` : 'Alt+0';
}

// Handlers of module actions, set by a module when it is built (and cleared when its
// screen goes away). Without one, its shortcut does nothing.
const moduleHandlers = new Map<ModuleAction, () => void>();

export function setModuleAction(name: ModuleAction, handler: (() => void) | null) {
  if (handler) moduleHandlers.set(name, handler);
  else moduleHandlers.delete(name);
}

export function moduleAction(name: ModuleAction): (() => void) | undefined {
  return moduleHandlers.get(name);
}
