// Data health: the core's findings over the current warehouse, each with a badge
// coloured by its severity, its first labels and the rest count, and the two repairs
// (negative stock to zero per item, customer numbers for every person without one).
// Re-read whenever the core reports changed data.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { onDataChange } from '../../../web/src/events';
import { confirmDialog, useConfirmOpen } from '../../../web/src/ui/confirm';
import { toast } from '../../../web/src/ui/toast';
import './health.css';

type Severity = 'error' | 'warn' | 'info';

interface Finding {
  kind: string;
  severity: Severity;
  title: string;
  countText: string;
  items: { key: string; label: string }[];
  more?: string;
}

const BADGE: Record<Severity, string> = { error: 'badge-danger', warn: 'badge-warning', info: 'badge-neutral' };

export function DataHealthCard() {
  const { msg } = useApp();
  const [findings, setFindings] = useState<Finding[] | null>(null);
  const confirming = useConfirmOpen();
  const [busy, setBusy] = useState(false);
  const [readOnly, setReadOnly] = useState(false); // a team viewer repairs nothing

  const load = async () => {
    const r = await call<{ findings: Finding[]; readOnly?: boolean }>('health.check');
    if (r.ok) {
      setFindings(r.findings);
      setReadOnly(r.readOnly === true);
    } else {
      toast(r.error, 'error');
    }
  };
  useEffect(() => {
    void load();
    return onDataChange(() => void load());
  }, []);

  const repair = (question: string, yesLabel: string, operation: string, body: Record<string, unknown> = {}) => {
    if (confirming || busy) return;
    confirmDialog(
      question,
      async () => {
        setBusy(true);
        const r = await call<{ message: string }>(operation, body);
        setBusy(false);
        if (r.ok) toast(r.message, 'success');
        else toast(r.error, 'error');
        await load();
      },
      yesLabel,
    );
  };
  const locked = confirming || busy;

  return (
    <section class="card settings-card settings-wide">
      <h2 class="settings-card-title">{msg('dataHealth.title')}</h2>
      <p class="muted settings-note">{msg('dataHealth.desc')}</p>
      {findings && findings.length === 0 && <p class="health-empty">{msg('dataHealth.empty')}</p>}
      {findings && findings.length > 0 && (
        <ul class="health-list">
          {findings.map((f) => (
            <li key={f.kind} class="health-finding">
              <div class="health-head">
                <span class={`badge ${BADGE[f.severity] ?? 'badge-neutral'}`}>{f.countText}</span>
                <span class="health-title">{f.title}</span>
                {f.kind === 'personNoNo' && !readOnly && (
                  <button
                    type="button"
                    class="btn health-fix"
                    disabled={locked}
                    onClick={() => repair(msg('dataHealth.fixNosConfirm'), msg('dataHealth.fixNos'), 'health.fixNos')}
                  >
                    {msg('dataHealth.fixNos')}
                  </button>
                )}
              </div>
              <ul class="health-items">
                {f.items.map((item, i) => (
                  <li key={`${i}:${item.key}`} class="health-item">
                    <span class="health-label">{item.label}</span>
                    {f.kind === 'negStock' && !readOnly && (
                      <button
                        type="button"
                        class="btn health-fix"
                        disabled={locked}
                        onClick={() =>
                          repair(msg('dataHealth.fixStockConfirm', { name: item.label }), msg('dataHealth.fixStock'), 'health.fixStock', {
                            key: item.key,
                          })
                        }
                      >
                        {msg('dataHealth.fixStock')}
                      </button>
                    )}
                  </li>
                ))}
              </ul>
              {f.more && <p class="muted health-more">{f.more}</p>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
