import { afterEach, describe, expect, it } from 'vitest';
import {
  argText,
  consoleMessage,
  installErrorCapture,
  MAX_PER_SECOND,
  rejectionMessage,
  uncaughtMessage,
  type PageEntry,
} from './errorCapture';

describe('failures as text', () => {
  it('turns each kind of argument into text', () => {
    const stacked = new TypeError('x is undefined');
    stacked.stack = 'TypeError: x is undefined\n    at a (app.js:1:2)\n    at b (app.js:3:4)\n    at c (app.js:5:6)\n    at d (app.js:7:8)';
    const bare = new RangeError('too far');
    bare.stack = '';
    const circular: Record<string, unknown> = { a: 1 };
    circular.self = circular;
    const cases: [unknown, string][] = [
      [stacked, 'TypeError: x is undefined |     at a (app.js:1:2) |     at b (app.js:3:4) |     at c (app.js:5:6)'],
      [bare, 'RangeError: too far'],
      ['plain text', 'plain text'],
      [{ a: [1, 'b'] }, '{"a":[1,"b"]}'],
      [42, '42'],
      [null, 'null'],
      [undefined, 'undefined'],
      [circular, '[object Object]'],
      [10n, '10'],
      [Object.create(null), '{}'],
    ];
    for (const [value, text] of cases) expect(argText(value)).toBe(text);
    expect(consoleMessage(['failed:', { code: 3 }, 'now'])).toBe('failed: {"code":3} now');
  });

  it('words uncaught errors and rejections', () => {
    expect(uncaughtMessage('boom', 'http://127.0.0.1/app.js', 12)).toBe('boom @ http://127.0.0.1/app.js:12');
    expect(uncaughtMessage('boom', 'app.js', 0)).toBe('boom @ app.js:0');
    expect(uncaughtMessage('', undefined, undefined)).toBe('unknown error');
    expect(uncaughtMessage('boom', '')).toBe('boom');
    expect(rejectionMessage(new TypeError('bad'))).toBe('TypeError: bad');
    expect(rejectionMessage('offline')).toBe('offline');
    expect(rejectionMessage({ status: 500 })).toBe('{"status":500}');
  });
});

describe('the capture', () => {
  let remove: (() => void) | null = null;
  afterEach(() => {
    remove?.();
    remove = null;
  });

  function setup(send: (e: PageEntry) => void, now = () => 0) {
    const target = new EventTarget();
    const printed: unknown[][] = [];
    const cons = { error: (...a: unknown[]) => void printed.push(a), warn: (...a: unknown[]) => void printed.push(a) };
    remove = installErrorCapture({ target, console: cons, send, now });
    return { target, cons, printed };
  }

  it('logs console calls with arguments and passes them on unchanged', () => {
    const sent: PageEntry[] = [];
    const { cons, printed } = setup((e) => void sent.push(e));
    const detail = { id: 1 };
    cons.error('failed', detail);
    cons.warn('slow');
    cons.error();
    expect(sent).toEqual([
      { source: 'console.error', message: 'failed {"id":1}' },
      { source: 'console.warn', message: 'slow' },
    ]);
    expect(printed).toEqual([['failed', detail], ['slow'], []]);
    expect(printed[0][1]).toBe(detail);
  });

  it('logs uncaught errors and rejections with their stacks', () => {
    const sent: PageEntry[] = [];
    const { target } = setup((e) => void sent.push(e));
    const error = new Error('boom');
    error.stack = 'Error: boom\n  at f';
    const ev = Object.assign(new Event('error'), { message: 'Uncaught Error: boom', filename: 'app.js', lineno: 9, error });
    target.dispatchEvent(ev);
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: 'offline' }));
    expect(sent).toEqual([
      { source: 'window.onerror', message: 'Uncaught Error: boom @ app.js:9', stack: 'Error: boom\n  at f' },
      { source: 'unhandledrejection', message: 'offline', stack: undefined },
    ]);
  });

  it('never logs its own failure and drops a flood', () => {
    let t = 0;
    const sent: PageEntry[] = [];
    const { cons, printed } = setup(
      (e) => {
        sent.push(e);
        cons.error('while sending'); // printed, not logged again
        throw new Error('send failed');
      },
      () => t,
    );
    for (let i = 0; i < MAX_PER_SECOND + 5; i++) cons.error(`e${i}`);
    expect(sent.map((e) => e.message)).toEqual(Array.from({ length: MAX_PER_SECOND }, (_, i) => `e${i}`));
    // Every call still reaches the console.
    expect(printed.filter((a) => a[0] !== 'while sending')).toHaveLength(MAX_PER_SECOND + 5);
    t = 1000;
    cons.warn('next second');
    expect(sent.at(-1)?.message).toBe('next second');
  });

  it('installs once', () => {
    const sent: PageEntry[] = [];
    const { cons } = setup((e) => void sent.push(e));
    const again = installErrorCapture({ console: cons, send: () => undefined });
    expect(again).toBe(remove);
    cons.warn('once');
    expect(sent).toHaveLength(1);
  });
});
