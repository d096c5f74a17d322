// The Excel, print and PDF buttons of an accounting list, and its print-only copy: Excel
// downloads what `<list>Csv` answers, print draws the document of `<list>Doc` and PDF
// saves `<list>Pdf`. A plan sheet uses the same piece with only print and PDF.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { downloadText } from '../../web/src/csv';
import { downloadPdf } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { toast } from '../../web/src/ui/toast';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';

export interface ExportOps {
  csv?: string;
  doc: string;
  pdf: string;
}

// The operations of the list `accounting.<list>`: accounting.<list>Csv, …Doc, …Pdf.
export const listOps = (list: string): ExportOps => ({
  csv: `accounting.${list}Csv`,
  doc: `accounting.${list}Doc`,
  pdf: `accounting.${list}Pdf`,
});

export function ListExports({ ops, body = {}, label, name }: { ops: ExportOps; body?: Record<string, unknown>; label?: string; name?: string }) {
  const { msg } = useApp();
  const printBox = useRef<HTMLDivElement>(null);
  const [doc, setDoc] = useState<DocumentModel | null>(null);
  useLayoutEffect(() => {
    if (doc && printBox.current) printElement(printBox.current);
  }, [doc]);
  const csv = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>(ops.csv!, body);
    if (!r.ok) return toast(r.error, 'error');
    downloadText(r.fileName, r.text);
    toast(r.message);
  };
  const print = async () => {
    const r = await call<{ doc: DocumentModel }>(ops.doc, body);
    if (!r.ok) return toast(r.error, 'error');
    setDoc({ ...r.doc });
  };
  const prefix = label ? `${label} · ` : '';
  return (
    <div class="acc-form no-print" data-exports={name}>
      {ops.csv && <button type="button" class="btn" data-action="excel" onClick={() => void csv()}>{msg('common.excel')}</button>}
      <button type="button" class="btn" data-action="print" onClick={() => void print()}>{prefix}{msg('accounting.print')}</button>
      <button type="button" class="btn" data-action="pdf" onClick={() => void downloadPdf(ops.pdf, body)}>{prefix}{msg('accounting.pdf')}</button>
      <div ref={printBox} class="print-only">{doc && <DocumentView doc={doc} />}</div>
    </div>
  );
}
