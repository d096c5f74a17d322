// The error log: how many problems the program recorded, the five newest as single lines
// (as the saved file writes them, without stacks), saving the whole log as a file for
// support, and clearing it.
import { useEffect, useState } from 'preact/hooks';
import { call } from '../../../web/src/api';
import { useApp } from '../../../web/src/app/context';
import { toast } from '../../../web/src/ui/toast';
import './health.css';

interface ErrorLogView {
  count: number;
  countText: string;
  recent: string[];
}

const FILE_NAME = 'veldo-errors.log';

// Saves the text as a UTF-8 file through a temporary link.
function saveTextFile(name: string, text: string) {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}

export function ErrorLogCard() {
  const { msg } = useApp();
  const [view, setView] = useState<ErrorLogView | null>(null);
  const [busy, setBusy] = useState(false);

  const load = async () => {
    const r = await call<ErrorLogView>('errors.read');
    if (r.ok) setView({ count: r.count, countText: r.countText, recent: r.recent });
    else toast(r.error, 'error');
  };
  useEffect(() => {
    void load();
  }, []);

  const download = async () => {
    if (busy) return;
    setBusy(true);
    const r = await call<{ text: string }>('errors.download');
    setBusy(false);
    if (!r.ok) {
      toast(msg('common.error'), 'error');
      return;
    }
    try {
      saveTextFile(FILE_NAME, r.text);
      toast(msg('settings.errDownloaded'), 'success');
    } catch {
      toast(msg('common.error'), 'error');
    }
  };

  const clear = async () => {
    if (busy) return;
    setBusy(true);
    const r = await call('errors.clear');
    setBusy(false);
    if (r.ok) toast(msg('settings.errCleared'), 'success');
    else toast(r.error, 'error');
    await load();
  };

  const count = view?.count ?? 0;
  return (
    <section class="card settings-card">
      <div class="health-card-head">
        <h2 class="settings-card-title">{msg('settings.errTitle')}</h2>
        {view && <span class={`badge ${count > 0 ? 'badge-warning' : 'badge-success'}`}>{view.countText}</span>}
      </div>
      <p class="muted settings-note">{msg('settings.errDesc')}</p>
      {view && count === 0 && <p class="health-empty">{msg('settings.errEmpty')}</p>}
      {view && count > 0 && (
        <ul class="errlog-lines">
          {view.recent.map((line, i) => (
            <li key={i} class="errlog-line" title={line}>
              {line}
            </li>
          ))}
        </ul>
      )}
      <div class="settings-actions">
        <button type="button" class="btn" disabled={busy} onClick={() => void download()}>
          {msg('settings.errDownload')}
        </button>
        {count > 0 && (
          <button type="button" class="btn btn-danger" disabled={busy} onClick={() => void clear()}>
            {msg('settings.errClear')}
          </button>
        )}
      </div>
    </section>
  );
}
