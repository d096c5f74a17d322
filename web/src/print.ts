// Printing a piece of a screen through the system print dialog. Its print-only
// content (or the piece itself) is copied into a hidden print root; while the job runs
// the body is marked so that the print style shows only that root (styles/print.css).
// Jobs are numbered: the clean-up of an older job never clears a newer one, and when
// several prints are asked for in quick succession only the last opens the dialog.
// Nothing prints while the program is locked.
import './styles/print.css';
import { isLocked } from '../../core/locks/web/lockState';

export const PRINT_ONLY = 'print-only';
export const NO_PRINT = 'no-print';
export const PRINT_ROOT_ID = 'print-root';
export const PRINTING_MARK = 'printing-doc';

// Gives the page a moment to lay the copy out before the dialog takes its picture.
export const DIALOG_DELAY_MS = 60;
// Restores the screen even when the platform never reports the end of printing.
export const FALLBACK_CLEANUP_MS = 120000;

// What a print job does to the page; printElement uses the document's, tests a stub.
export interface PrintHost {
  // Empties the print root and puts the copy of the element's content in it.
  fill(el: Element): void;
  // Empties the print root.
  clear(): void;
  // Sets or removes the body's printing mark.
  setPrinting(on: boolean): void;
  // Opens the system print dialog.
  openDialog(): void;
  // Calls the listener after printing; returns what detaches it.
  onAfterPrint(listener: () => void): () => void;
}

// A print function over a host, with its own job numbers and timers.
export function createPrinter(host: PrintHost): (el: Element | null | undefined) => void {
  let job = 0;
  let pendingDialog: ReturnType<typeof setTimeout> | undefined;
  let fallback: ReturnType<typeof setTimeout> | undefined;
  let detach: (() => void) | undefined;

  function cleanUp(forJob: number) {
    if (forJob !== job) return;
    job += 1;
    host.setPrinting(false);
    host.clear();
    if (fallback !== undefined) clearTimeout(fallback);
    fallback = undefined;
    detach?.();
    detach = undefined;
  }

  return (el) => {
    if (!el || isLocked()) return;
    host.fill(el);
    job += 1;
    const current = job;
    host.setPrinting(true);
    // The older job's listener would do nothing any more (its number is past); it goes.
    detach?.();
    detach = host.onAfterPrint(() => cleanUp(current));
    if (pendingDialog !== undefined) clearTimeout(pendingDialog);
    pendingDialog = setTimeout(() => {
      pendingDialog = undefined;
      if (current !== job) return;
      if (fallback !== undefined) clearTimeout(fallback);
      fallback = setTimeout(() => cleanUp(current), FALLBACK_CLEANUP_MS);
      host.openDialog();
    }, DIALOG_DELAY_MS);
  };
}

// The nodes to print: the element itself when it is marked print-only, else its
// outermost print-only descendants, else (when it has none) the element itself.
export function printContent(el: Element): Element[] {
  if (el.classList.contains(PRINT_ONLY)) return [el];
  const marked = Array.from(el.querySelectorAll(`.${PRINT_ONLY}`)).filter((node) => {
    const outer = node.parentElement?.closest(`.${PRINT_ONLY}`);
    return !outer || !el.contains(outer);
  });
  return marked.length > 0 ? marked : [el];
}

// What never goes on paper: parts marked no-print, loading placeholders and controls.
const LEFT_OUT = `.${NO_PRINT}, .loading, [aria-busy="true"], button, input, select, textarea`;

// A deep copy without the print marks and without what is left out.
export function printCopy(node: Element): Element {
  const copy = node.cloneNode(true) as Element;
  copy.querySelectorAll(LEFT_OUT).forEach((n) => n.remove());
  for (const n of [copy, ...Array.from(copy.querySelectorAll(`.${PRINT_ONLY}, .${NO_PRINT}`))]) {
    n.classList.remove(PRINT_ONLY, NO_PRINT);
  }
  return copy;
}

let root: HTMLElement | null = null;

// The hidden container the copies are printed from, put back when it was detached.
function printRoot(): HTMLElement {
  if (!root) {
    root = document.createElement('div');
    root.id = PRINT_ROOT_ID;
  }
  if (!root.isConnected) document.body.appendChild(root);
  return root;
}

const documentHost: PrintHost = {
  fill(el) {
    const target = printRoot();
    target.replaceChildren(...printContent(el).map(printCopy));
  },
  clear() {
    printRoot().replaceChildren();
  },
  setPrinting(on) {
    document.body.classList.toggle(PRINTING_MARK, on);
  },
  openDialog() {
    window.print();
  },
  onAfterPrint(listener) {
    window.addEventListener('afterprint', listener);
    return () => window.removeEventListener('afterprint', listener);
  },
};

// Prints the element's print-only content through the system dialog; nothing without
// an element. It cannot fail visibly: the screen is back as it was after printing, or
// after two minutes at the latest.
export const printElement = createPrinter(documentHost);
