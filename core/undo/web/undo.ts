// Undo on the page. The stack lives in the core (undo.run, undo.state); the page asks it
// to take the newest change back and shows the answer as a toast. It answers Ctrl/Cmd+Z
// and the palette (the shell's module action "undo") and the undo button of a success
// toast, which the toast offers when the core reports a push (in the reply's `undoAt`, or
// the "undoPushed" event) shortly before.
import { call, observeReplies } from '../../../web/src/api';
import { onCoreEvent } from '../../../web/src/events';
import { markUndoSnapshot, setUndoHandler, toast, undoRan } from '../../../web/src/ui/toast';
import { setModuleAction } from '../../shell/web/shortcuts';

let running = false;

// One undo at a time: presses while one is under way are ignored. A toast's button names
// the push it offers to take back (`at`), and the core refuses when a newer one came.
export async function runUndo(at?: number): Promise<void> {
  if (running) return;
  running = true;
  try {
    const reply = await call<{ message: string }>('undo.run', at !== undefined ? { at } : {});
    if (reply.ok) {
      // The undo used up the last push: no toast, its own included, offers undo again.
      undoRan();
      toast(reply.message, 'success');
    } else {
      toast(reply.error, 'error');
    }
  } finally {
    running = false;
  }
}

let started = false;

// Started once, when the shell's entry imports this module.
export function startUndo(): void {
  if (started) return;
  started = true;
  setUndoHandler((at) => void runUndo(at));
  setModuleAction('undo', () => void runUndo());
  // A changing operation's reply carries `undoAt` when it pushed: the toast its caller
  // raises next then offers undo. The event covers pushes made outside a reply.
  observeReplies((reply) => {
    if (typeof reply.undoAt === 'number' && reply.undoAt > 0) markUndoSnapshot(reply.undoAt);
  });
  onCoreEvent('undoPushed', (data) => {
    const at = (data as { at?: unknown } | null)?.at;
    markUndoSnapshot(typeof at === 'number' && at > 0 ? at : Date.now());
  });
  // An undo in another page took the newest change: no toast here may offer it.
  onCoreEvent('undo', () => undoRan());
}

startUndo();
