// What the core's products operations answer (stock/products_api.hpp).

export type SaleType = 'direct' | 'recipe' | 'raw';
export type ProductsSort = 'name' | 'stockAsc' | 'stockDesc';

export interface ProductRow {
  id: string;
  name: string;
  initial: string;
  sellerUnit: string;
  type: string;
  badge: { background: string; foreground: string };
  saleType: SaleType;
  saleBadge: string;
  minText: string;
  priceText: string;
  stockText: string;
  photo: string | null;
}

export interface ProductsView {
  total: number;
  count: number;
  countText: string;
  offset: number;
  limit: number;
  rows: ProductRow[];
  seller: boolean;
  viewer: boolean;
}

export interface ProductLists {
  units: string[];
  sellers: string[];
  types: string[];
  currencySuffix: string;
}

export interface IngredientChoice {
  id: string;
  label: string;
  unit: string;
  subUnit: string;
}

export interface RecipeLineForm {
  productId: string;
  qty: string;
  unit: 'main' | 'sub';
  ingredient: IngredientChoice | null;
}

export interface ProductFormValues {
  name: string;
  unit: string;
  seller: string;
  type: string;
  minStock: string;
  buyPrice: string;
  sellPrice: string;
  wsPrice: string;
  subUnit: string;
  subFactor: string;
  barcode: string;
  saleType: SaleType;
  inMenu: boolean;
  menuDesc: string;
  recipe: RecipeLineForm[];
}

export interface ShelfLabelModel {
  id: string;
  name: string;
  line: string;
  priceText: string;
  barcode: { text: string; bars: string } | null;
  footer: string;
}

export const SORTS: ProductsSort[] = ['name', 'stockAsc', 'stockDesc'];
export const SORT_LABEL: Record<ProductsSort, string> = {
  name: 'products.sortName',
  stockAsc: 'products.sortStockAsc',
  stockDesc: 'products.sortStockDesc',
};

export function emptyForm(): ProductFormValues {
  return {
    name: '',
    unit: '',
    seller: '',
    type: '',
    minStock: '',
    buyPrice: '',
    sellPrice: '',
    wsPrice: '',
    subUnit: '',
    subFactor: '',
    barcode: '',
    saleType: 'direct',
    inMenu: false,
    menuDesc: '',
    recipe: [],
  };
}

// The body of products.create / products.update for the form's values.
export function formBody(v: ProductFormValues): Record<string, unknown> {
  return {
    name: v.name,
    unit: v.unit,
    seller: v.seller,
    type: v.type,
    minStock: v.minStock,
    buyPrice: v.buyPrice,
    sellPrice: v.sellPrice,
    wsPrice: v.wsPrice,
    subUnit: v.subUnit,
    subFactor: v.subFactor,
    barcode: v.barcode,
    saleType: v.saleType,
    inMenu: v.inMenu,
    menuDesc: v.menuDesc,
    recipe: v.saleType === 'recipe' ? recipeBody(v.recipe) : [],
  };
}

export function recipeBody(lines: RecipeLineForm[]) {
  return lines.map((l) => ({ productId: l.productId, qty: l.qty, unit: l.unit }));
}
