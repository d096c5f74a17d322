import { describe, expect, it } from 'vitest';
import { EMPTY_FILTER, barFor, exportInParts, filtersChanged, largestOf, type CsvPart } from './historyLogic';

describe('month bars', () => {
  it.each([
    [0, 50, 2, true],
    [50, 50, 110, false],
    [25, 50, 55, false],
    [0.1, 1000, 4, false], // a tiny month stays visible
    [3, 0, 2, true], // no scale: nothing to draw
    [-2, 10, 2, true],
  ])('%s of %s draws %s px (faded %s)', (value, largest, px, faded) => {
    expect(barFor(value, largest)).toEqual({ px, faded });
  });

  it('scales against the largest in or out of all months', () => {
    expect(largestOf([{ in: 3, out: 9 }, { in: 12, out: 0 }, { in: -1, out: 2 }])).toBe(12);
    expect(largestOf([])).toBe(0);
  });
});

describe('clear filters is offered', () => {
  it('only when a filter or the order moved from its default', () => {
    expect(filtersChanged(EMPTY_FILTER, 'new')).toBe(false);
    expect(filtersChanged(EMPTY_FILTER, 'old')).toBe(true);
    expect(filtersChanged({ ...EMPTY_FILTER, dateTo: '1405/01/01' }, 'new')).toBe(true);
    expect(filtersChanged({ ...EMPTY_FILTER, kind: 'credit' }, 'new')).toBe(true);
  });
});

describe('CSV export in parts', () => {
  const parts = (texts: string[]): ((body: Record<string, unknown>) => Promise<CsvPart>) & { asked: Record<string, unknown>[] } => {
    const asked: Record<string, unknown>[] = [];
    const fn = async (body: Record<string, unknown>) => {
      asked.push(body);
      const part = typeof body.part === 'number' ? body.part : 0;
      return {
        ok: true,
        exportId: 'x1',
        part,
        parts: texts.length,
        text: texts[part],
        progressText: `${part + 1}/${texts.length}`,
        done: part === texts.length - 1,
        fileName: 'veldo-history.csv',
        message: 'saved',
      };
    };
    return Object.assign(fn, { asked });
  };

  it('joins every part in order, asking the next ones by the export id', async () => {
    const ask = parts(['\uFEFFtype,qty\n', 'in,1\n', 'out,2\n']);
    const seen: string[] = [];
    const r = await exportInParts(ask, { kind: 'in' }, (t) => seen.push(t));
    expect(r.ok && r.parts.join('')).toBe('\uFEFFtype,qty\nin,1\nout,2\n');
    expect(r.ok && [r.fileName, r.message]).toEqual(['veldo-history.csv', 'saved']);
    expect(ask.asked).toEqual([{ kind: 'in' }, { exportId: 'x1', part: 1 }, { exportId: 'x1', part: 2 }]);
    expect(seen).toEqual(['1/3', '2/3', '3/3']);
  });

  it('stops at a refusal, a part out of order, or a reply that never ends', async () => {
    const refused = await exportInParts(async () => ({ ok: false, error: 'no' }), {}, () => {});
    expect(refused).toEqual({ ok: false, error: 'no' });
    const wrong = await exportInParts(async () => ({ ok: true, part: 5, text: 'a', done: false, exportId: 'e' }), {}, () => {});
    expect(wrong.ok).toBe(false);
    let n = 0;
    const endless = await exportInParts(async () => ({ ok: true, part: n++, text: 'a', done: false, exportId: 'e' }), {}, () => {}, 10);
    expect(endless.ok).toBe(false);
    expect(n).toBe(10);
  });
});
