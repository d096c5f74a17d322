// The sort of a product list, kept as a device preference (an unknown stored value reads
// as by name), and the choice that changes it. Shared by the products list and the stock
// list, which sort alike.
import { useApp } from '../../web/src/app/context';
import { usePref } from '../../web/src/usePref';
import { SORTS, SORT_LABEL, type ProductsSort } from './productTypes';

export function useListSort(prefKey: string): [ProductsSort, (s: ProductsSort) => void] {
  const [sort, setSort] = usePref<ProductsSort>(prefKey, 'name');
  return [SORTS.includes(sort) ? sort : 'name', setSort];
}

export function SortChoice({ value, onChange }: { value: ProductsSort; onChange: (s: ProductsSort) => void }) {
  const { msg } = useApp();
  return (
    <select class="field products-sort" value={value} aria-label={msg(SORT_LABEL[value])} onChange={(e) => onChange(e.currentTarget.value as ProductsSort)}>
      {SORTS.map((s) => (
        <option key={s} value={s}>
          {msg(SORT_LABEL[s])}
        </option>
      ))}
    </select>
  );
}
