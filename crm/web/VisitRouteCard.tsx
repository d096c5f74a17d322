// The region visit route: the customers of one region in the order they are visited
// (crm.visitRoute). Up and Down swap a row with its neighbour; the order, or the
// alphabetical one, is kept on this device (crm.saveVisitRoute). Print draws the route
// document of the core (crm.visitRouteDoc).
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { printElement } from '../../web/src/print';
import { toast } from '../../web/src/ui/toast';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';
import './tools.css';

interface RouteRow { position: number; positionText: string; name: string; phoneText: string; balanceText: string }
interface RouteView { regions: string[]; region: string; rows: RouteRow[]; countText: string }

export function VisitRouteCard({ revision }: { revision: number }) {
  const { msg } = useApp();
  const [region, setRegion] = useState('');
  const [view, setView] = useState<RouteView | null>(null);
  const [doc, setDoc] = useState<DocumentModel | null>(null);
  const printBox = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void call<RouteView>('crm.visitRoute', { region }).then((r) => {
      if (!live) return;
      if (!r.ok) return toast(r.error, 'error');
      setView(r);
    });
    return () => { live = false; };
  }, [revision, region]);
  if (!view) return null;

  const save = async (body: Record<string, unknown>) => {
    const r = await call<RouteView>('crm.saveVisitRoute', { region: view.region, ...body });
    if (!r.ok) return toast(r.error, 'error');
    setView(r);
  };
  const move = (i: number, step: -1 | 1) => {
    const names = view.rows.map((r) => r.name);
    const j = i + step;
    if (j < 0 || j >= names.length) return;
    [names[i], names[j]] = [names[j], names[i]];
    void save({ names });
  };
  const print = async () => {
    const r = await call<{ doc: DocumentModel }>('crm.visitRouteDoc', { region: view.region });
    if (!r.ok) return toast(r.error, 'error');
    setDoc(r.doc);
    setTimeout(() => printElement(printBox.current), 0);
  };

  return (
    <section class="card tools-card" data-card="visit-route">
      <div class="tools-head">
        <h3>{msg('accounting.vrTitle')}</h3>
        <span class="badge">{view.countText}</span>
      </div>
      <p class="muted">{msg('accounting.vrSub')}</p>
      {view.regions.length === 0 ? (
        <p><strong>{msg('accounting.vrEmpty')}</strong> <span class="muted">{msg('accounting.vrEmptyHint')}</span></p>
      ) : (
        <>
          <label class="tools-actions">
            {msg('accounting.vrRegion')}
            <select class="field" value={view.region} onChange={(e) => setRegion(e.currentTarget.value)}>
              {view.regions.map((r) => <option key={r} value={r}>{r}</option>)}
            </select>
          </label>
          {view.rows.length === 0 && <p class="muted">{msg('accounting.vrNoOne')}</p>}
          {view.rows.map((r, i) => (
            <div class="tools-row" key={r.name} data-route={r.name}>
              <span class="tools-pos">{r.positionText}</span>
              <b class="tools-grow">{r.name}</b>
              <span class="muted">{r.phoneText}</span>
              <span>{msg('statement.balance')}: {r.balanceText}</span>
              <button type="button" class="btn" disabled={i === 0} onClick={() => move(i, -1)}>{msg('accounting.vrUp')}</button>
              <button type="button" class="btn" disabled={i === view.rows.length - 1} onClick={() => move(i, 1)}>
                {msg('accounting.vrDown')}
              </button>
            </div>
          ))}
          <div class="tools-actions no-print">
            <button type="button" class="btn" onClick={() => void save({ alphabetical: true })}>{msg('accounting.vrAlphabet')}</button>
            <button type="button" class="btn" onClick={() => void print()}>{msg('common.print')}</button>
          </div>
        </>
      )}
      <p class="muted">{msg('accounting.vrHint')}</p>
      <div ref={printBox} class="print-only">{doc && <DocumentView doc={doc} />}</div>
    </section>
  );
}
