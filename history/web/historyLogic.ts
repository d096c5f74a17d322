// The history page's drawing rules that hold no business rule: the bar heights of the
// 12-month chart, the filter defaults, and the CSV export that the core answers in parts.

// The tallest bar of the month chart, and the least a bar above zero or at zero gets.
export const BAR_MAX_PX = 110;
export const BAR_MIN_PX = 4;
export const BAR_ZERO_PX = 2;

export interface Bar {
  px: number;
  faded: boolean;
}

// A value's bar against the largest value of the chart: a share of the full height, at
// least 4 px when above zero so that small months stay visible, 2 px faded at zero.
export function barFor(value: number, largest: number): Bar {
  if (!(value > 0) || !(largest > 0)) return { px: BAR_ZERO_PX, faded: true };
  return { px: Math.max(BAR_MIN_PX, Math.round((Math.min(value, largest) / largest) * BAR_MAX_PX)), faded: false };
}

// The largest in or out quantity of the months (0 when there is none).
export function largestOf(months: { in: number; out: number }[]): number {
  return months.reduce((m, x) => Math.max(m, x.in > 0 ? x.in : 0, x.out > 0 ? x.out : 0), 0);
}

export type Kind = 'all' | 'in' | 'out' | 'credit';
export type Order = 'new' | 'old';

export interface HistoryFilter {
  text: string;
  kind: Kind;
  seller: string;
  type: string;
  dateFrom: string;
  dateTo: string;
}

export const EMPTY_FILTER: HistoryFilter = { text: '', kind: 'all', seller: '', type: '', dateFrom: '', dateTo: '' };

// Whether "Clear filters" is offered: any filter away from its default, the order too.
export function filtersChanged(f: HistoryFilter, order: Order): boolean {
  return order !== 'new' || (Object.keys(EMPTY_FILTER) as (keyof HistoryFilter)[]).some((k) => f[k] !== EMPTY_FILTER[k]);
}

// One part of the CSV export as the core answers it.
export interface CsvPart {
  ok: boolean;
  error?: string;
  fileName?: string;
  exportId?: string;
  part?: number;
  parts?: number;
  progressText?: string;
  text?: string;
  done?: boolean;
  message?: string;
}

// The parts are kept apart: a file of a million rows goes to the Blob without one more copy.
export type CsvResult = { ok: true; fileName: string; parts: string[]; message: string } | { ok: false; error: string };

// Asks for the parts one after the other (the first with the filter, the next ones by
// the export's id) and keeps their texts in order; the first part holds the BOM and the
// header. `progress` hears each part's progress text. A refusal, a part out of order or
// a reply that never ends stops the export with the error.
export async function exportInParts(
  ask: (body: Record<string, unknown>) => Promise<CsvPart>,
  filter: Record<string, unknown>,
  progress: (text: string) => void,
  mostParts = 100000,
): Promise<CsvResult> {
  const texts: string[] = [];
  let reply = await ask(filter);
  for (let n = 0; ; n += 1) {
    if (!reply.ok) return { ok: false, error: reply.error ?? '' };
    if ((reply.part ?? 0) !== n) return { ok: false, error: '' };
    texts.push(reply.text ?? '');
    if (reply.progressText) progress(reply.progressText);
    if (reply.done) return { ok: true, fileName: reply.fileName ?? 'veldo-history.csv', parts: texts, message: reply.message ?? '' };
    if (n + 1 >= mostParts) return { ok: false, error: '' };
    reply = await ask({ exportId: reply.exportId, part: n + 1 });
  }
}

// The selection after a row's box is ticked or cleared; a new set, so views redraw.
export function toggled(selected: ReadonlySet<string>, id: string, on: boolean): Set<string> {
  const next = new Set(selected);
  if (on) next.add(id);
  else next.delete(id);
  return next;
}
