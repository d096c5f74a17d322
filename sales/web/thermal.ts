// The thermal receipt's timing: the view switches to the receipt, prints it a moment
// later (once it is laid out) and returns to the invoice after the print call.
export const RECEIPT_PRINT_DELAY_MS = 80;
export const RECEIPT_RETURN_DELAY_MS = 600;

// Runs one receipt print: show(true), after 80 ms print(), 600 ms after that show(false).
// Returns what cancels the steps still to come (when the view closes or prints again).
export function runReceiptPrint(
  show: (on: boolean) => void,
  print: () => void,
  timers: { set: (fn: () => void, ms: number) => number; clear: (id: number) => void } = {
    set: (fn, ms) => window.setTimeout(fn, ms),
    clear: (id) => window.clearTimeout(id),
  },
): () => void {
  let back: number | undefined;
  show(true);
  const printing = timers.set(() => {
    print();
    back = timers.set(() => {
      back = undefined;
      show(false);
    }, RECEIPT_RETURN_DELAY_MS);
  }, RECEIPT_PRINT_DELAY_MS);
  return () => {
    timers.clear(printing);
    if (back !== undefined) timers.clear(back);
  };
}
