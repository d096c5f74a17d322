import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPrinter, DIALOG_DELAY_MS, FALLBACK_CLEANUP_MS, type PrintHost } from './print';

// A page that records what the printer does to it; `print` stands for window.print.
function stubPage() {
  const listeners = new Set<() => void>();
  const page = {
    printing: false,
    rootFilledWith: null as string | null,
    print: vi.fn(),
    listeners,
    afterPrint() {
      for (const l of [...listeners]) l();
    },
  };
  const host: PrintHost = {
    fill: (el) => {
      page.rootFilledWith = (el as unknown as { id: string }).id;
    },
    clear: () => {
      page.rootFilledWith = null;
    },
    setPrinting: (on) => {
      page.printing = on;
    },
    openDialog: () => page.print(),
    onAfterPrint: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
  return { page, print: createPrinter(host) };
}

const el = (id: string) => ({ id }) as unknown as Element;

describe('printElement', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('fills the print root at once, opens the dialog 60 ms later and restores the screen after printing', () => {
    const { page, print } = stubPage();
    print(el('invoice'));
    expect(page.rootFilledWith).toBe('invoice');
    expect(page.printing).toBe(true);
    vi.advanceTimersByTime(DIALOG_DELAY_MS - 1);
    expect(page.print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(page.print).toHaveBeenCalledTimes(1);

    page.afterPrint();
    expect(page.printing).toBe(false);
    expect(page.rootFilledWith).toBeNull();
    expect(page.listeners.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0); // the fallback went with the clean-up
  });

  it('does nothing without an element', () => {
    const { page, print } = stubPage();
    print(null);
    print(undefined);
    vi.runAllTimers();
    expect(page.print).not.toHaveBeenCalled();
    expect(page.printing).toBe(false);
  });

  it('cleans up after two minutes when the end of printing is never reported', () => {
    const { page, print } = stubPage();
    print(el('a'));
    vi.advanceTimersByTime(DIALOG_DELAY_MS + FALLBACK_CLEANUP_MS - 1);
    expect(page.printing).toBe(true);
    vi.advanceTimersByTime(1);
    expect(page.printing).toBe(false);
    expect(page.rootFilledWith).toBeNull();
    expect(page.listeners.size).toBe(0);
  });

  it('opens the dialog once, for the last of quick requests', () => {
    const { page, print } = stubPage();
    print(el('first'));
    vi.advanceTimersByTime(30);
    print(el('second'));
    vi.advanceTimersByTime(30);
    expect(page.print).not.toHaveBeenCalled(); // the first job's start was cancelled
    vi.advanceTimersByTime(DIALOG_DELAY_MS);
    expect(page.print).toHaveBeenCalledTimes(1);
    expect(page.rootFilledWith).toBe('second');
    expect(page.listeners.size).toBe(1);
  });

  it('never lets an older job clear a newer one', () => {
    const { page, print } = stubPage();
    print(el('old'));
    vi.advanceTimersByTime(DIALOG_DELAY_MS); // its dialog opened; its end is never reported
    const oldListener = [...page.listeners][0];
    print(el('new'));
    oldListener(); // a late after-print of the old job
    expect(page.printing).toBe(true);
    expect(page.rootFilledWith).toBe('new');

    vi.advanceTimersByTime(DIALOG_DELAY_MS);
    expect(page.print).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(FALLBACK_CLEANUP_MS - 1); // the old job's fallback time passes
    expect(page.printing).toBe(true);
    page.afterPrint();
    expect(page.printing).toBe(false);
    expect(vi.getTimerCount()).toBe(0);

    // A clean-up leaves the printer ready for the next job.
    print(el('again'));
    vi.advanceTimersByTime(DIALOG_DELAY_MS);
    expect(page.print).toHaveBeenCalledTimes(3);
    expect(page.rootFilledWith).toBe('again');
  });
});
