import { describe, expect, it } from 'vitest';
import type { NotifyResult } from '../../../web/src/host';
import { runDigest, startDigestOnce, type DigestDeps } from './startupDigest';

type Calls = { op: string; body?: Record<string, unknown> }[];

function fakes(opts: { remindOn?: unknown; keys?: string[]; result?: NotifyResult; digestFails?: boolean }) {
  const calls: Calls = [];
  const notes: [string, string][] = [];
  const deps: DigestDeps = {
    call: async (op, body) => {
      calls.push({ op, body });
      if (op === 'prefs.get') return { ok: true, value: 'remindOn' in opts ? opts.remindOn : true };
      if (op === 'reminders.digest')
        return opts.digestFails
          ? { ok: false, error: 'locked' }
          : { ok: true, title: 'Veldo cheque reminder', body: 'a\nb', keys: opts.keys ?? [] };
      if (op === 'reminders.markSent') return { ok: true, recorded: (body?.keys as string[]).length };
      throw new Error(`unexpected ${op}`);
    },
    notify: async (title, body) => {
      notes.push([title, body]);
      return opts.result ?? 'sent';
    },
  };
  return { deps, calls, notes, ops: () => calls.map((c) => c.op) };
}

describe('start-up digest', () => {
  it('notifies with the title and body and records the keys only when the notification was sent', async () => {
    const sent = fakes({ keys: ['st:a:1', 'bd:b'] });
    expect(await runDigest(sent.deps)).toBe(2);
    expect(sent.notes).toEqual([['Veldo cheque reminder', 'a\nb']]);
    expect(sent.calls.at(-1)).toEqual({ op: 'reminders.markSent', body: { keys: ['st:a:1', 'bd:b'] } });

    for (const result of ['denied', 'unsupported'] as const) {
      const f = fakes({ keys: ['st:a:1'], result });
      expect(await runDigest(f.deps)).toBe(0);
      expect(f.ops()).not.toContain('reminders.markSent');
    }
  });

  it('does nothing with the switch off, nothing new, or a refused digest', async () => {
    const off = fakes({ remindOn: false, keys: ['x'] });
    expect(await runDigest(off.deps)).toBe(0);
    expect(off.ops()).toEqual(['prefs.get']);

    for (const f of [fakes({ keys: [] }), fakes({ keys: ['x'], digestFails: true })]) {
      expect(await runDigest(f.deps)).toBe(0);
      expect(f.notes).toEqual([]);
    }
  });

  it('ignores a failing notification and runs once per start', async () => {
    const f = fakes({ keys: ['x'] });
    f.deps.notify = async () => {
      throw new Error('host gone');
    };
    expect(await runDigest(f.deps)).toBe(0);

    const once = fakes({ keys: ['x'] });
    expect(await startDigestOnce(once.deps)).toBe(1);
    expect(await startDigestOnce(once.deps)).toBe(0);
    expect(once.notes.length).toBe(1);
  });
});
