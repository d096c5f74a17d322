// The invoice of a priced transaction, over the current page until Back (or Escape):
// the shop's name and phone (saved as they are typed, not printed), the invoice as
// paper, and its print, thermal receipt and PDF actions. The core builds both documents
// (invoice.view); this view only draws them.
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { msg } from '../../web/src/app/i18n';
import { downloadPdf } from '../../web/src/documents';
import { fieldDigits } from '../../web/src/format/monthGrid';
import { NO_PRINT, printElement } from '../../web/src/print';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { isViewer } from '../../core/locks/web/roles';
import { DocumentView, type DocumentModel } from './DocumentView';
import { runReceiptPrint } from './thermal';
import './invoice.css';

interface InvoiceReply {
  kind: 'out' | 'in';
  refunded: boolean;
  document: DocumentModel;
  receipt: DocumentModel;
  shop: { name: string; phone: string };
}

export function InvoiceView({ id, onClose }: { id: string; onClose: () => void }) {
  const [view, setView] = useState<InvoiceReply | null>(null);
  const [shop, setShop] = useState({ name: '', phone: '' });
  const [thermal, setThermal] = useState(false);
  const paper = useRef<HTMLDivElement>(null);
  const receipt = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const reads = useRef(0);
  const cancelThermal = useRef<(() => void) | null>(null);

  const load = async (first: boolean) => {
    const at = ++reads.current;
    const r = await call<InvoiceReply>('invoice.view', { id });
    if (at !== reads.current) return; // a newer read (after a later keystroke) answers
    if (!r.ok) {
      toast(r.error, 'error');
      if (first) onClose();
      return;
    }
    setView(r);
    if (first) setShop(r.shop);
  };

  useEffect(() => {
    void load(true);
    // Escape closes this view only, not the drawer or page under it: heard first, kept
    // here. A key meant for something over the view (the palette) is left to it.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      const target = e.target instanceof Node ? e.target : null;
      if (target && target !== document.body && !panel.current?.contains(target)) return;
      e.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    const before = document.activeElement as HTMLElement | null;
    panel.current?.focus();
    return () => {
      window.removeEventListener('keydown', onKey, true);
      cancelThermal.current?.();
      before?.focus?.();
    };
  }, [id]);

  // Each change is saved at once, quietly (the footer is kept); the paper follows it.
  // A team viewer reads the shop fields but cannot change them.
  const readOnly = isViewer();
  // Saves go one after another, so the last keystroke is the one stored.
  const saving = useRef<Promise<unknown>>(Promise.resolve());
  const saveShop = (field: 'name' | 'phone', value: string) => {
    setShop((s) => ({ ...s, [field]: value }));
    saving.current = saving.current.then(async () => {
      const r = await call('shop.save', { [field]: value });
      if (!r.ok) toast(r.error, 'error');
      else void load(false);
    });
  };

  const printThermal = () => {
    cancelThermal.current?.();
    cancelThermal.current = runReceiptPrint(setThermal, () => printElement(receipt.current));
  };

  const pdf = async (operation: string) => {
    const ok = await downloadPdf(operation, { id });
    if (!ok) toast(msg('docs.pdfFailed'), 'error');
  };

  return (
    <div ref={panel} class="invoice-view" role="dialog" aria-modal="true" aria-label={view?.document.title ?? ''} tabIndex={-1} data-kind={view?.kind}>
      <div class={`invoice-bar ${NO_PRINT}`}>
        <button type="button" class="btn" onClick={onClose}>
          {msg('invoice.back')}
        </button>
        <div class="invoice-actions">
          <button type="button" class="btn btn-primary" disabled={!view} onClick={() => printElement(paper.current)}>
            <Icon name="print" size={16} />
            {msg('invoice.print')}
          </button>
          <button type="button" class="btn" disabled={!view} onClick={printThermal}>
            {msg('invoice.thermal')}
          </button>
          <button type="button" class="btn" disabled={!view} onClick={() => void pdf('invoice.pdf')}>
            {msg('common.pdf')}
          </button>
          <button type="button" class="btn" disabled={!view} onClick={() => void pdf('invoice.receiptPdf')}>
            {msg('invoice.receiptPdf')}
          </button>
        </div>
      </div>
      <div class={`invoice-shop ${NO_PRINT}`}>
        <input class="field" aria-label={msg('shop.namePh')} placeholder={msg('shop.namePh')} value={shop.name} readOnly={readOnly} onInput={(e) => saveShop('name', e.currentTarget.value)} />
        <input class="field" aria-label={msg('shop.phonePh')} placeholder={msg('shop.phonePh')} value={fieldDigits(shop.phone, document.documentElement.lang)} dir="ltr" inputMode="tel" readOnly={readOnly} onInput={(e) => saveShop('phone', e.currentTarget.value)} />
      </div>
      {view && !thermal && (
        <div ref={paper} class="invoice-paper">
          <DocumentView doc={view.document} invoice />
        </div>
      )}
      {view && thermal && (
        <div ref={receipt} class="invoice-receipt">
          <DocumentView doc={view.receipt} invoice />
        </div>
      )}
    </div>
  );
}

let root: HTMLElement | null = null;

export function closeInvoice() {
  if (root) render(null, root);
}

// Shows the invoice of a transaction over the current page, in place of one already open.
export function openInvoice(id: string) {
  if (!root) {
    root = document.createElement('div');
    root.className = 'invoice-root';
    document.body.appendChild(root);
  }
  render(<InvoiceView key={id} id={id} onClose={closeInvoice} />, root);
}
