// The submit path every accounting form shares: refuse viewers, ignore a repeated press
// within 1200 ms, call the operation and show what it answered.
import { call } from '../../web/src/api';
import { debounceGuard } from '../../web/src/ui/debounce';
import { toast } from '../../web/src/ui/toast';
import { blockViewer } from '../../core/locks/web/roles';

const guards = new Map<string, () => boolean>();

export async function submit<T extends object = Record<string, unknown>>(
  op: string,
  body: Record<string, unknown>,
): Promise<({ ok: true; message?: string } & T) | null> {
  if (blockViewer()) return null;
  let guard = guards.get(op);
  if (!guard) guards.set(op, (guard = debounceGuard(1200)));
  if (!guard()) return null;
  const r = await call<{ message?: string } & T>(op, body);
  if (!r.ok) {
    toast(r.error, 'error');
    return null;
  }
  if (r.message) toast(r.message);
  return r;
}
