// Where the date picker's popover goes: 264 px wide, 6 px below the field, or above it when
// it does not fit below but fits above; aligned to the field's right edge in right-to-left
// languages and its left edge otherwise; always at least 8 px inside the window.

export const POPOVER_WIDTH = 264;
const GAP = 6;
const MARGIN = 8;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export function placePopover(
  field: Box,
  height: number,
  viewport: { width: number; height: number },
  rtl: boolean,
): { top: number; left: number } {
  const below = field.bottom + GAP;
  const above = field.top - GAP - height;
  const fitsBelow = below + height <= viewport.height - MARGIN;
  const fitsAbove = above >= MARGIN;
  let top = !fitsBelow && fitsAbove ? above : below;
  top = clamp(top, MARGIN, viewport.height - MARGIN - height);

  const wanted = rtl ? field.right - POPOVER_WIDTH : field.left;
  const left = clamp(wanted, MARGIN, viewport.width - MARGIN - POPOVER_WIDTH);
  return { top, left };
}

// Keeps value within [min, max]; when the window is too small for the popover, its start
// (top or left) stays visible.
function clamp(value: number, min: number, max: number): number {
  return Math.max(min, Math.min(value, max));
}
