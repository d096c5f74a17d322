// The catalog of the current language as the core gave it, and lookups by dotted key.
export type Catalog = Record<string, unknown>;

let current: Catalog = {};

export function setCatalog(catalog: Catalog) {
  current = catalog;
}

export function catalog(): Catalog {
  return current;
}

// The value at a dotted key ("menu.home"): a text, a list, or undefined.
export function lookup(key: string, from: Catalog = current): unknown {
  let node: unknown = from;
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object') return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return node;
}

// The text at a key with its placeholders filled; the key itself when it is missing.
export function msg(key: string, values?: Record<string, string | number>): string {
  const v = lookup(key);
  let text = typeof v === 'string' ? v : key;
  if (values) {
    text = text.replace(/\{(\w+)\}/g, (m, name: string) => (name in values ? String(values[name]) : m));
  }
  return text;
}

// A list of paragraphs (or records) at a key; empty when missing.
export function list<T = string>(key: string): T[] {
  const v = lookup(key);
  return Array.isArray(v) ? (v as T[]) : [];
}
