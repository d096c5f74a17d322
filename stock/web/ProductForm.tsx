// The product form: a new product, or the one being edited. Every rule is the core's
// (products.create / products.update); the form only collects what is typed, offers the
// remembered units, suppliers and types, and shows what comes back. On narrow screens it
// is a three-step wizard: details, price & stock, menu & save.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { debounceGuard } from '../../web/src/ui/debounce';
import { Icon } from '../../web/src/ui/icons';
import { toast } from '../../web/src/ui/toast';
import { useNarrow } from '../../web/src/ui/useNarrow';
import { useReadOnly } from '../../core/locks/web/roles';
import { preparePhoto } from './photo';
import { RecipeEditor } from './RecipeEditor';
import { emptyForm, formBody, type ProductFormValues, type ProductLists, type SaleType } from './productTypes';

const STEPS = ['mob.stepInfo', 'mob.stepPrice', 'mob.stepMenu'] as const;
const SALE_TYPES: [SaleType, string][] = [
  ['direct', 'products.saleTypeDirect'],
  ['recipe', 'products.saleTypeRecipe'],
  ['raw', 'products.saleTypeRaw'],
];

function Field({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <label class="products-field">
      <span class="products-field-label">{label}</span>
      {children}
    </label>
  );
}

export function ProductForm({ editId, onDone, revision }: { editId: string | null; onDone: () => void; revision: number }) {
  const { msg } = useApp();
  const { block } = useReadOnly();
  const narrow = useNarrow();
  const [v, setV] = useState<ProductFormValues>(emptyForm);
  const [lists, setLists] = useState<ProductLists>({ units: [], sellers: [], types: [], currencySuffix: '' });
  const [photo, setPhoto] = useState<string | null>(null);
  const [photoChanged, setPhotoChanged] = useState(false);
  const [step, setStep] = useState(0);
  const [busy, setBusy] = useState(false);
  const guard = useRef(debounceGuard());
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void call<ProductLists>('products.lists').then((r) => {
      if (r.ok) setLists(r);
    });
  }, [revision]);

  // Editing starts from the record as the core reads it for the form.
  useEffect(() => {
    setStep(0);
    setPhotoChanged(false);
    if (!editId) {
      setV(emptyForm());
      setPhoto(null);
      return;
    }
    let live = true;
    void call<{ product: ProductFormValues; photo: string | null }>('products.get', { id: editId }).then((r) => {
      if (!live) return;
      if (!r.ok) {
        toast(r.error, 'error');
        onDone();
        return;
      }
      setV({ ...emptyForm(), ...r.product });
      setPhoto(r.photo);
    });
    return () => {
      live = false;
    };
  }, [editId]);

  const set = <K extends keyof ProductFormValues>(key: K, value: ProductFormValues[K]) => setV((cur) => ({ ...cur, [key]: value }));
  const text = (key: 'name' | 'unit' | 'seller' | 'type' | 'subUnit' | 'barcode') => (e: Event) => set(key, (e.currentTarget as HTMLInputElement).value);

  const pickPhoto = async (file: File | undefined) => {
    if (!file) return;
    const data = await preparePhoto(file);
    if (!data) {
      toast(msg('products.invalidPhoto'), 'error');
      return;
    }
    setPhoto(data);
    setPhotoChanged(true);
    toast(msg('products.photoSet'), 'success');
  };

  const clear = () => {
    setV(emptyForm());
    setPhoto(null);
    setPhotoChanged(false);
    setStep(0);
  };

  const submit = async (e: Event) => {
    e.preventDefault();
    if (narrow && step < STEPS.length - 1) {
      setStep(step + 1);
      return;
    }
    if (block() || busy || !guard.current()) return;
    const body = formBody(v);
    if (editId) {
      body.id = editId;
      if (photoChanged) body.photo = photo ?? '';
    } else if (photo) {
      body.photo = photo;
    }
    setBusy(true);
    const r = await call<{ message: string }>(editId ? 'products.update' : 'products.create', body);
    setBusy(false);
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    toast(r.message, 'success');
    clear();
    onDone();
  };

  const suffix = lists.currencySuffix;
  const shown = (n: number) => !narrow || step === n;

  return (
    <section class="card products-form" aria-label={msg(editId ? 'products.editTitle' : 'products.newTitle')}>
      <h3 class="products-title">{msg(editId ? 'products.editTitle' : 'products.newTitle')}</h3>
      <p class="muted products-note">{msg('products.identityHint')}</p>
      {narrow && (
        <div class="products-steps" role="tablist">
          {STEPS.map((key, i) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={step === i}
              class={`products-step${step === i ? ' is-active' : ''}`}
              disabled={i > step}
              onClick={() => i < step && setStep(i)}
            >
              {msg(key)}
            </button>
          ))}
        </div>
      )}
      <form onSubmit={submit} autoComplete="off">
        <datalist id="products-units">
          {lists.units.map((u) => (
            <option key={u} value={u} />
          ))}
        </datalist>
        <datalist id="products-sellers">
          {lists.sellers.map((u) => (
            <option key={u} value={u} />
          ))}
        </datalist>
        <datalist id="products-types">
          {lists.types.map((u) => (
            <option key={u} value={u} />
          ))}
        </datalist>

        {shown(0) && (
          <div class="products-grid">
            <Field label={msg('products.namePh')}>
              <input class="field" value={v.name} placeholder={msg('products.namePh')} onInput={text('name')} />
            </Field>
            <Field label={msg('products.unitPh')}>
              <input class="field" list="products-units" value={v.unit} placeholder={msg('products.unitPh')} onInput={text('unit')} />
            </Field>
            <Field label={msg('products.sellerPh')}>
              <input class="field" list="products-sellers" value={v.seller} placeholder={msg('products.sellerPh')} onInput={text('seller')} />
            </Field>
            <Field label={msg('products.typePh')}>
              <input class="field" list="products-types" value={v.type} placeholder={msg('products.typePh')} onInput={text('type')} />
            </Field>
            <Field label={msg('products.minPh')}>
              <NumberInput value={v.minStock} placeholder={msg('products.minPh')} onChange={(x) => set('minStock', x)} />
            </Field>
          </div>
        )}

        {shown(1) && (
          <>
            <div class="products-grid">
              <Field label={msg('products.sellPh') + suffix}>
                <NumberInput decimal value={v.sellPrice} placeholder={msg('products.sellPh') + suffix} onChange={(x) => set('sellPrice', x)} />
              </Field>
              <Field label={msg('products.buyPh') + suffix}>
                <NumberInput decimal value={v.buyPrice} placeholder={msg('products.buyPh') + suffix} onChange={(x) => set('buyPrice', x)} />
              </Field>
              <Field label={msg('products.wsPh') + suffix}>
                <NumberInput decimal value={v.wsPrice} placeholder={msg('products.wsPh') + suffix} onChange={(x) => set('wsPrice', x)} />
              </Field>
              <Field label={msg('products.subUnitPh')}>
                <input class="field" value={v.subUnit} placeholder={msg('products.subUnitPh')} onInput={text('subUnit')} />
              </Field>
              <Field label={msg('products.subFactorPh')}>
                <NumberInput decimal value={v.subFactor} placeholder={msg('products.subFactorPh')} onChange={(x) => set('subFactor', x)} />
              </Field>
              <Field label={msg('products.barcodePh')}>
                <input class="field ltr" dir="ltr" value={v.barcode} placeholder={msg('products.barcodePh')} onInput={text('barcode')} />
              </Field>
              <Field label={msg('products.saleTypeTitle')}>
                <select class="field" value={v.saleType} onChange={(e) => set('saleType', e.currentTarget.value as SaleType)}>
                  {SALE_TYPES.map(([value, key]) => (
                    <option key={value} value={value}>
                      {msg(key)}
                    </option>
                  ))}
                </select>
              </Field>
            </div>
            {v.saleType === 'recipe' && <RecipeEditor lines={v.recipe} onChange={(lines) => set('recipe', lines)} editId={editId} sellPrice={v.sellPrice} />}
          </>
        )}

        {shown(2) && (
          <div class="products-extra">
            <div class="products-menu">
              <h4 class="products-subtitle">{msg('menuCard.cardTitle')}</h4>
              <p class="muted products-note">{msg('menuCard.cardHint')}</p>
              <label class="products-check">
                <input type="checkbox" checked={v.inMenu} onChange={(e) => set('inMenu', e.currentTarget.checked)} />
                {msg('menuCard.inMenuTitle')}
              </label>
              {v.inMenu && <textarea class="field" rows={3} value={v.menuDesc} placeholder={msg('menuCard.descPh')} aria-label={msg('menuCard.descPh')} onInput={(e) => set('menuDesc', e.currentTarget.value)} />}
            </div>
            <div class="products-photo">
              <h4 class="products-subtitle">{msg('products.photoTitle')}</h4>
              <div class="products-photo-row">
                {photo ? (
                  <img class="products-photo-preview" src={photo} alt={v.name} width={52} height={52} />
                ) : (
                  <span class="products-photo-empty">
                    <Icon name="box" size={24} />
                  </span>
                )}
                <button type="button" class="btn" onClick={() => fileInput.current?.click()}>
                  {msg('products.photoPick')}
                </button>
                {photo && (
                  <button
                    type="button"
                    class="btn"
                    onClick={() => {
                      setPhoto(null);
                      setPhotoChanged(true);
                    }}
                  >
                    {msg('products.photoRemove')}
                  </button>
                )}
                <input
                  ref={fileInput}
                  type="file"
                  accept="image/*"
                  hidden
                  onChange={(e) => {
                    const file = e.currentTarget.files?.[0];
                    e.currentTarget.value = '';
                    void pickPhoto(file);
                  }}
                />
              </div>
            </div>
          </div>
        )}

        <div class="products-actions">
          {narrow && step > 0 && (
            <button type="button" class="btn" onClick={() => setStep(step - 1)}>
              {msg('common.back')}
            </button>
          )}
          <button type="submit" class="btn btn-primary" disabled={busy}>
            {narrow && step < STEPS.length - 1 ? msg('common.next') : msg(editId ? 'products.saveEdit' : 'products.submit')}
          </button>
          {editId && (
            <button
              type="button"
              class="btn"
              onClick={() => {
                clear();
                onDone();
              }}
            >
              {msg('common.cancel')}
            </button>
          )}
        </div>
      </form>
    </section>
  );
}
