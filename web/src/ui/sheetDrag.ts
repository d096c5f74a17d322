// When a touch may drag a bottom sheet down, and when letting go closes it.
export const SHEET_GRIP_PX = 54;
export const SHEET_CLOSE_PX = 90;

// A drag starts only near the sheet's top edge and only while its content is scrolled to
// the top, so scrolling a long sheet never pulls it away.
export function canStartSheetDrag(offsetFromTop: number, scrollTop: number): boolean {
  return offsetFromTop >= 0 && offsetFromTop <= SHEET_GRIP_PX && scrollTop <= 0;
}

export function sheetDragCloses(distance: number): boolean {
  return distance > SHEET_CLOSE_PX;
}
