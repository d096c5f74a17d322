// The windowed list: rows have one fixed height, so the rows in view follow from the
// scroll position alone; only those (and a margin on both sides) are drawn, and only
// those are asked of the core.

export interface RowRange {
  start: number; // first row index
  end: number; // one past the last
}

// The rows to draw for a scroll position: those in view plus `margin` rows before and
// after, within [0, count).
export function visibleRows(scrollTop: number, viewHeight: number, rowHeight: number, count: number, margin: number): RowRange {
  if (count <= 0 || rowHeight <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewHeight)) / rowHeight);
  return { start: Math.max(0, Math.min(count, first - margin)), end: Math.max(0, Math.min(count, last + margin)) };
}

// Whether the loaded slice [offset, offset + length) holds every row of the range.
export function covers(offset: number, length: number, range: RowRange): boolean {
  return range.start >= offset && range.end <= offset + length;
}

// The slice to ask for when the range is not loaded: the range widened by `extra` rows
// on both sides, so that scrolling on does not ask again at once.
export function sliceFor(range: RowRange, count: number, extra: number): { offset: number; limit: number } {
  const offset = Math.max(0, range.start - extra);
  const end = Math.min(count, range.end + extra);
  return { offset, limit: Math.max(0, end - offset) };
}
