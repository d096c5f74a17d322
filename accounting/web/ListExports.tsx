// The Excel, print and PDF buttons of an accounting list. The core answers each list's
// `<list>Csv` ({fileName, text, message}), `<list>Doc` ({doc}) and `<list>Pdf`; print
// draws the document into a print-only block and prints it.
import { useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { downloadText } from '../../web/src/csv';
import { downloadPdf } from '../../web/src/documents';
import { printElement } from '../../web/src/print';
import { toast } from '../../web/src/ui/toast';
import { DocumentView, type DocumentModel } from '../../sales/web/DocumentView';

// `list` is the operations' stem: "accounting.debtors" calls accounting.debtorsCsv,
// accounting.debtorsDoc and accounting.debtorsPdf.
export function ListExports({ list }: { list: string }) {
  const { msg } = useApp();
  const printBox = useRef<HTMLDivElement>(null);
  const [doc, setDoc] = useState<DocumentModel | null>(null);
  const csv = async () => {
    const r = await call<{ fileName: string; text: string; message: string }>(`${list}Csv`);
    if (!r.ok) return toast(r.error, 'error');
    downloadText(r.fileName, r.text);
    toast(r.message);
  };
  const print = async () => {
    const r = await call<{ doc: DocumentModel }>(`${list}Doc`);
    if (!r.ok) return toast(r.error, 'error');
    setDoc(r.doc);
    setTimeout(() => printElement(printBox.current), 0);
  };
  return (
    <>
      <div class="acc-form no-print" data-exports={list}>
        <button type="button" class="btn" onClick={() => void csv()}>{msg('common.excel')}</button>
        <button type="button" class="btn" onClick={() => void print()}>{msg('accounting.print')}</button>
        <button type="button" class="btn" onClick={() => void downloadPdf(`${list}Pdf`)}>{msg('accounting.pdf')}</button>
      </div>
      <div ref={printBox} class="print-only">{doc && <DocumentView doc={doc} />}</div>
    </>
  );
}
