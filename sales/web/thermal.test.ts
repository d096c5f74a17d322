import { describe, expect, it } from 'vitest';
import { RECEIPT_PRINT_DELAY_MS, RECEIPT_RETURN_DELAY_MS, runReceiptPrint } from './thermal';

// A clock the test moves by hand.
function fakeTimers() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; fn: () => void }>();
  return {
    set: (fn: () => void, ms: number) => {
      due.set(next, { at: now + ms, fn });
      return next++;
    },
    clear: (id: number) => void due.delete(id),
    advance(ms: number) {
      now += ms;
      for (const [id, t] of [...due].sort((a, b) => a[1].at - b[1].at)) {
        if (t.at > now) continue;
        due.delete(id);
        t.fn();
      }
    },
  };
}

describe('thermal receipt', () => {
  it('shows the receipt, prints it 80 ms later and returns 600 ms after the print', () => {
    const timers = fakeTimers();
    const steps: string[] = [];
    runReceiptPrint((on) => steps.push(on ? 'show' : 'back'), () => steps.push('print'), timers);
    expect(steps).toEqual(['show']);
    timers.advance(RECEIPT_PRINT_DELAY_MS - 1);
    expect(steps).toEqual(['show']);
    timers.advance(1);
    expect(steps).toEqual(['show', 'print']);
    timers.advance(RECEIPT_RETURN_DELAY_MS - 1);
    expect(steps).toEqual(['show', 'print']);
    timers.advance(1);
    expect(steps).toEqual(['show', 'print', 'back']);
  });

  it('does nothing more once cancelled (the view closed)', () => {
    const timers = fakeTimers();
    const steps: string[] = [];
    const cancel = runReceiptPrint((on) => steps.push(on ? 'show' : 'back'), () => steps.push('print'), timers);
    timers.advance(RECEIPT_PRINT_DELAY_MS);
    cancel();
    timers.advance(RECEIPT_RETURN_DELAY_MS);
    expect(steps).toEqual(['show', 'print']);
  });
});
