// The Products page, behind the `products` section lock: the hint, the form (not for
// sellers and team viewers), the list, and the shelf label of one product in place of
// both when one is asked for. Everything is re-read when the core reports changed data
// or an undo.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { useDataRevision } from '../../web/src/useOpView';
import { printElement } from '../../web/src/print';
import { HintBanner } from '../../web/src/ui/HintBanner';
import { toast } from '../../web/src/ui/toast';
import { SectionGate } from '../../core/locks/web/SectionGate';
import { isSeller, useReadOnly } from '../../core/locks/web/roles';
import { ProductForm } from './ProductForm';
import { ProductList } from './ProductList';
import { ShelfLabel } from './ShelfLabel';
import type { ShelfLabelModel } from './productTypes';
import './products.css';

function LabelView({ id, onBack }: { id: string; onBack: () => void }) {
  const { msg } = useApp();
  const [label, setLabel] = useState<ShelfLabelModel | null>(null);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    void call<{ label: ShelfLabelModel }>('products.label', { id }).then((r) => {
      if (r.ok) setLabel(r.label);
      else {
        toast(r.error, 'error');
        onBack();
      }
    });
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onBack();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [id]);

  return (
    <section class="card products-label-view">
      <div class="products-actions no-print">
        <button type="button" class="btn btn-primary" disabled={!label} onClick={() => printElement(box.current)}>
          {msg('products.printLabel')}
        </button>
        <button type="button" class="btn" onClick={onBack}>
          {msg('products.backFromLabel')}
        </button>
      </div>
      <div ref={box}>{label && <ShelfLabel label={label} />}</div>
    </section>
  );
}

// The catalog, its lists and photos; the stock shown moves with transactions.
const PRODUCTS_READS = { stores: ['products', 'lists', 'photos', 'transactions'] };

function ProductsScreen() {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const canEdit = !isSeller() && !readonly;
  const [editing, setEditing] = useState<string | null>(null);
  const [labelOf, setLabelOf] = useState<string | null>(null);
  const revision = useDataRevision(PRODUCTS_READS);

  if (labelOf) return <LabelView id={labelOf} onBack={() => setLabelOf(null)} />;

  return (
    <div class="products-page">
      <HintBanner id="products" text={msg('hints.products')} />
      {canEdit && <ProductForm editId={editing} revision={revision} onDone={() => setEditing(null)} />}
      <ProductList
        revision={revision}
        canEdit={canEdit}
        onEdit={(id) => {
          setEditing(id);
          window.scrollTo({ top: 0, behavior: 'smooth' });
        }}
        onLabel={setLabelOf}
        onDeleted={(id) => setEditing((current) => (current === id ? null : current))}
      />
    </div>
  );
}

export function ProductsPage() {
  return (
    <SectionGate section="products">
      <ProductsScreen />
    </SectionGate>
  );
}
