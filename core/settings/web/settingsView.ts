import { call } from '../../../web/src/api';
import { toast } from '../../../web/src/ui/toast';

// Calls an operation that changes settings; the core announces the new view to every
// page (the "settings" event), so only a refusal needs showing here.
export async function change(op: string, body: Record<string, unknown>): Promise<boolean> {
  const r = await call(op, body);
  if (!r.ok) toast(r.error, 'error');
  return r.ok;
}

// A check box bound to a change: when the core refuses, the box goes back to what it showed.
export function toggleBox(box: HTMLInputElement, op: string, body: Record<string, unknown>) {
  const shown = box.checked;
  void change(op, body).then((ok) => {
    if (!ok) box.checked = !shown;
  });
}
