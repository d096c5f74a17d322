// The outputs of a history list — Excel in parts with a progress line, PDF, and print
// through a print-only copy of the core's document — shared by the Transactions and
// Outflows tabs, which differ only in the body they send.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { msg } from '../../web/src/app/i18n';
import { downloadPdf, saveBlob } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { toast } from '../../web/src/ui/toast';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';
import { exportInParts, type CsvPart } from './historyLogic';

type Body = Record<string, unknown>;

export function useListOutputs() {
  const [progress, setProgress] = useState<string | null>(null);
  const [printDoc, setPrintDoc] = useState<DocumentModel | null>(null);
  const printBox = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (printDoc && printBox.current) printElement(printBox.current);
  }, [printDoc]);

  const exportCsv = async (body: Body) => {
    if (progress !== null) return;
    setProgress('');
    const r = await exportInParts((b) => call<Omit<CsvPart, 'ok'>>('history.csv', b), body, setProgress);
    setProgress(null);
    if (!r.ok) return toast(r.error || msg('common.error'), 'error');
    if (saveBlob(r.fileName, new Blob(r.parts, { type: 'text/csv;charset=utf-8' }))) toast(r.message);
    else toast(msg('common.error'), 'error');
  };
  const exportPdf = async (body: Body) => {
    toast(msg('inventory.makingPdf'));
    const ok = await downloadPdf('history.pdf', body);
    toast(msg(ok ? 'inventory.pdfOk' : 'inventory.pdfErr'), ok ? 'success' : 'error');
  };
  const print = async (body: Body) => {
    const r = await call<{ document: DocumentModel }>('history.doc', body);
    if (r.ok) setPrintDoc({ ...r.document });
    else toast(r.error, 'error');
  };

  // The progress line under the list's head, and the print-only block.
  const progressLine = progress ? (
    <p class="hist-progress muted" role="status" aria-live="polite">
      {progress}
    </p>
  ) : null;
  const printBlock = printDoc ? (
    <div class="print-only" ref={printBox}>
      <DocumentView doc={printDoc} />
    </div>
  ) : null;

  return { busy: progress !== null, exportCsv, exportPdf, print, progressLine, printBlock };
}
