// The ingredients of a menu item: one row per line with the ingredient (searched in the
// core: every product but menu items and the one edited), the quantity and, when the
// ingredient has a sub-unit, the unit of the quantity. Below, the unit cost and the
// margin as the core works them out.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { Icon } from '../../web/src/ui/icons';
import type { IngredientChoice, RecipeLineForm } from './productTypes';
import { recipeBody } from './productTypes';

function IngredientPicker({ value, exclude, onPick }: { value: IngredientChoice | null; exclude: string | null; onPick: (c: IngredientChoice) => void }) {
  const { msg } = useApp();
  const [text, setText] = useState(value?.label ?? '');
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<IngredientChoice[]>([]);
  const asked = useRef(0);

  useEffect(() => setText(value?.label ?? ''), [value?.id]);

  const search = async (q: string) => {
    const n = ++asked.current;
    const r = await call<{ items: IngredientChoice[] }>('products.ingredients', { q, exclude: exclude ?? '' });
    if (n === asked.current && r.ok) setItems(r.items);
  };

  return (
    <div class="recipe-picker">
      <input
        class="field"
        value={text}
        placeholder={msg('products.recipeMatPh')}
        aria-label={msg('products.recipeMatPh')}
        onFocus={() => {
          setOpen(true);
          void search(value ? '' : text);
        }}
        onInput={(e) => {
          const q = e.currentTarget.value;
          setText(q);
          setOpen(true);
          void search(q);
        }}
        onBlur={() => setTimeout(() => setOpen(false), 150)}
      />
      {open && (
        <ul class="recipe-choices" role="listbox">
          {items.length === 0 && <li class="muted recipe-choice-none">{msg('common.empty')}</li>}
          {items.map((c) => (
            <li key={c.id}>
              <button
                type="button"
                role="option"
                class="recipe-choice"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  onPick(c);
                  setText(c.label);
                  setOpen(false);
                }}
              >
                {c.label}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function RecipeEditor({ lines, onChange, editId, sellPrice }: { lines: RecipeLineForm[]; onChange: (lines: RecipeLineForm[]) => void; editId: string | null; sellPrice: string }) {
  const { msg } = useApp();
  const [preview, setPreview] = useState<{ costText: string; marginText: string }>({ costText: '', marginText: '' });

  useEffect(() => {
    let live = true;
    const timer = setTimeout(async () => {
      const r = await call<{ costText: string; marginText: string }>('products.recipePreview', { recipe: recipeBody(lines), sellPrice });
      if (live && r.ok) setPreview({ costText: r.costText, marginText: r.marginText });
    }, 150);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [JSON.stringify(recipeBody(lines)), sellPrice]);

  const set = (i: number, patch: Partial<RecipeLineForm>) => onChange(lines.map((l, j) => (j === i ? { ...l, ...patch } : l)));

  return (
    <div class="recipe-editor">
      <h4 class="products-subtitle">{msg('products.recipeTitle')}</h4>
      <p class="muted products-note">{msg('products.recipeHint')}</p>
      {lines.map((line, i) => (
        <div class="recipe-line" key={i}>
          <IngredientPicker
            value={line.ingredient}
            exclude={editId}
            onPick={(c) => set(i, { productId: c.id, ingredient: c, unit: 'main' })}
          />
          <NumberInput decimal class="recipe-qty" value={line.qty} placeholder={msg('products.recipeQtyPh')} aria-label={msg('products.recipeQtyPh')} onChange={(qty) => set(i, { qty })} />
          {line.ingredient?.subUnit ? (
            <select class="field recipe-unit" value={line.unit} onChange={(e) => set(i, { unit: e.currentTarget.value === 'sub' ? 'sub' : 'main' })}>
              <option value="main">{line.ingredient.unit}</option>
              <option value="sub">{line.ingredient.subUnit}</option>
            </select>
          ) : (
            <span class="recipe-unit-name muted">{line.ingredient?.unit ?? ''}</span>
          )}
          <button type="button" class="btn icon-btn" title={msg('products.recipeRemove')} aria-label={msg('products.recipeRemove')} onClick={() => onChange(lines.filter((_, j) => j !== i))}>
            <Icon name="close" size={16} />
          </button>
        </div>
      ))}
      <button type="button" class="btn" onClick={() => onChange([...lines, { productId: '', qty: '', unit: 'main', ingredient: null }])}>
        <Icon name="plus" size={16} />
        {msg('products.recipeAdd')}
      </button>
      {preview.costText && (
        <p class="recipe-cost">
          {msg('products.costTitle')}: {preview.costText}
          {preview.marginText && (
            <>
              {' • '}
              {msg('products.marginTitle')}: {preview.marginText}
            </>
          )}
        </p>
      )}
    </div>
  );
}
