// Page failures into the core's error log: uncaught errors, unhandled rejections, and
// every console.error / console.warn call (logged, then passed on unchanged). The core
// redacts secrets and cuts the texts; this side only turns what happened into text.
import { call } from '../../../web/src/api';

export type PageSource = 'window.onerror' | 'unhandledrejection' | 'console.error' | 'console.warn';

export interface PageEntry {
  source: PageSource;
  message: string;
  stack?: string;
}

// At most this many entries a second reach the log; a page stuck in a failing loop must
// not fill it (200 entries) with one repeated failure and push out what came before.
export const MAX_PER_SECOND = 10;

// One argument as text: an error as the first 4 lines of its stack joined by " | " (its
// name and message when it has no stack), a text as itself, anything else as its JSON,
// or its plain text when it cannot be serialised.
export function argText(value: unknown): string {
  if (value instanceof Error) {
    if (typeof value.stack === 'string' && value.stack !== '') return value.stack.split('\n').slice(0, 4).join(' | ');
    return `${value.name}: ${value.message}`;
  }
  if (typeof value === 'string') return value;
  try {
    const json = JSON.stringify(value);
    if (typeof json === 'string') return json;
  } catch {
    // circular, BigInt, a throwing toJSON: plain text below
  }
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

export function consoleMessage(args: unknown[]): string {
  return args.map(argText).join(' ');
}

// "message @ script:line" (0 when the line is unknown); "unknown error" without a message.
export function uncaughtMessage(message: unknown, filename?: string, lineno?: number): string {
  const text = typeof message === 'string' && message !== '' ? message : 'unknown error';
  if (!filename) return text;
  return `${text} @ ${filename}:${typeof lineno === 'number' && lineno > 0 ? lineno : 0}`;
}

export function rejectionMessage(reason: unknown): string {
  if (reason instanceof Error) return `${reason.name}: ${reason.message}`;
  return argText(reason);
}

function stackOf(value: unknown): string | undefined {
  return value instanceof Error && typeof value.stack === 'string' && value.stack !== '' ? value.stack : undefined;
}

interface CaptureTarget {
  addEventListener(type: string, listener: (ev: Event) => void): void;
  removeEventListener(type: string, listener: (ev: Event) => void): void;
}

type ConsoleLike = Pick<Console, 'error' | 'warn'>;

export interface CaptureOptions {
  target?: CaptureTarget;
  console?: ConsoleLike;
  send?: (entry: PageEntry) => Promise<unknown> | void;
  now?: () => number;
}

function sendToCore(entry: PageEntry) {
  return call('errors.log', { ...entry });
}

let installed: (() => void) | null = null;

// Installs the capture once (later calls do nothing) and returns its removal.
export function installErrorCapture(options: CaptureOptions = {}): () => void {
  if (installed) return installed;
  const target = options.target ?? (typeof window !== 'undefined' ? window : undefined);
  const cons = options.console ?? console;
  const send = options.send ?? sendToCore;
  const now = options.now ?? Date.now;

  let windowStart = 0;
  let inWindow = 0;
  // Set while an entry is on its way: whatever the sending itself prints or throws is not
  // logged again.
  let sending = false;

  const log = (entry: PageEntry) => {
    if (sending || entry.message === '') return;
    const t = now();
    if (t - windowStart >= 1000) {
      windowStart = t;
      inWindow = 0;
    }
    if (inWindow >= MAX_PER_SECOND) return;
    inWindow++;
    sending = true;
    try {
      const pending = send(entry);
      if (pending && typeof (pending as Promise<unknown>).catch === 'function') {
        (pending as Promise<unknown>).catch(() => undefined);
      }
    } catch {
      // a failing log call is dropped, never logged
    } finally {
      sending = false;
    }
  };

  const onError = (ev: Event) => {
    const e = ev as ErrorEvent;
    log({ source: 'window.onerror', message: uncaughtMessage(e.message, e.filename, e.lineno), stack: stackOf(e.error) });
  };
  const onRejection = (ev: Event) => {
    const reason = (ev as PromiseRejectionEvent).reason;
    log({ source: 'unhandledrejection', message: rejectionMessage(reason), stack: stackOf(reason) });
  };
  target?.addEventListener('error', onError);
  target?.addEventListener('unhandledrejection', onRejection);

  const original = { error: cons.error, warn: cons.warn };
  const wrap = (name: 'error' | 'warn') =>
    function (this: unknown, ...args: unknown[]) {
      if (args.length > 0) {
        let message = '';
        try {
          message = consoleMessage(args);
        } catch {
          message = '';
        }
        log({ source: `console.${name}`, message });
      }
      return original[name].apply(this ?? cons, args);
    };
  cons.error = wrap('error');
  cons.warn = wrap('warn');

  installed = () => {
    target?.removeEventListener('error', onError);
    target?.removeEventListener('unhandledrejection', onRejection);
    cons.error = original.error;
    cons.warn = original.warn;
    installed = null;
  };
  return installed;
}
