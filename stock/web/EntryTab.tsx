// The Inventory page's first tab: the stock-in form above the stock-out form. The core
// quotes every change (converted quantity, suggested amount, recipe line, live profit),
// prices the sale and does the movement; the forms only keep what the user typed and
// show what comes back. An amount typed by hand is never replaced by a suggestion.
import { useEffect, useRef, useState } from 'preact/hooks';
import { call } from '../../web/src/api';
import { useApp } from '../../web/src/app/context';
import { debounceGuard } from '../../web/src/ui/debounce';
import { DatePicker } from '../../web/src/ui/DatePicker';
import { Icon } from '../../web/src/ui/icons';
import { NumberInput } from '../../web/src/ui/NumberInput';
import { Pager, type ListWindowReply } from '../../web/src/ui/Pager';
import { showSuccess } from '../../web/src/ui/success';
import { toast } from '../../web/src/ui/toast';
import { openInvoice } from '../../sales/web/InvoiceView';
import { blockViewer, useReadOnly } from '../../core/locks/web/roles';

export interface InvProduct {
  id: string;
  name: string;
  seller: string;
  unit: string;
  subUnit: string;
  subFactor: number;
  saleType: 'direct' | 'recipe' | 'raw';
  label: string;
  canIn: boolean;
  canOut: boolean;
  hasWholesale: boolean;
}

export interface InvAccount {
  id: string;
  name: string;
  balanceText?: string;
}

export interface InvPerson {
  name: string;
  customerNoText: string;
  phone: string;
}

export interface InvTiles {
  productsText: string;
  totalStockText: string;
  valueText?: string;
  todayInText: string;
  todayOutText: string;
  low: number;
  lowText: string;
}

// Every list of the view is one window: each form's product choice (fields `in…` and
// `out…`), the counterparty suggestions (`persons…`); `chosen` and `known` hold the
// products and persons the forms have picked, wherever they are.
export interface InvView {
  tiles: InvTiles;
  inProducts: InvProduct[];
  inOffset: number;
  inLimit: number;
  inCount: number;
  inWindowText: string;
  inTotal: number;
  outProducts: InvProduct[];
  outOffset: number;
  outLimit: number;
  outCount: number;
  outWindowText: string;
  outTotal: number;
  chosen: InvProduct[];
  accounts: InvAccount[];
  persons: InvPerson[];
  known: InvPerson[];
  seller: boolean;
  today: string;
  // " (Euro)": the current currency's name, for the money placeholders.
  currencySuffix?: string;
}

// What the page asks of inventory.view besides the defaults: each form's search and
// window, its chosen product, and the counterparty typed.
export interface ViewAsk {
  inQ: string;
  inOffset: number;
  outQ: string;
  outOffset: number;
  inId: string;
  outId: string;
  personQ: string;
  inPerson: string;
  outPerson: string;
}

export const emptyAsk = (): ViewAsk => ({ inQ: '', inOffset: 0, outQ: '', outOffset: 0, inId: '', outId: '', personQ: '', inPerson: '', outPerson: '' });

export function viewBody(ask: ViewAsk): Record<string, unknown> {
  return {
    inQ: ask.inQ,
    inOffset: ask.inOffset,
    outQ: ask.outQ,
    outOffset: ask.outOffset,
    chosen: [ask.inId, ask.outId].filter((id) => id !== ''),
    personQ: ask.personQ,
    knownPersons: [ask.inPerson.trim(), ask.outPerson.trim()].filter((n) => n !== ''),
  };
}

export type SetAsk = (change: Partial<ViewAsk>) => void;

// One form's product choice as the view gives it.
function choiceOf(view: InvView, side: 'in' | 'out'): { products: InvProduct[]; window: ListWindowReply; total: number } {
  return side === 'in'
    ? { products: view.inProducts, window: { offset: view.inOffset, limit: view.inLimit, count: view.inCount, windowText: view.inWindowText }, total: view.inTotal }
    : { products: view.outProducts, window: { offset: view.outOffset, limit: view.outLimit, count: view.outCount, windowText: view.outWindowText }, total: view.outTotal };
}

// The product a form holds: in its window, among the chosen ones, or as it was last seen
// (a search moved the window away from it). Only a product seen nowhere is asked for by id,
// so picking from the list reads nothing again.
function useHeldProduct(view: InvView, products: InvProduct[], id: string, ask: (id: string) => void): InvProduct | undefined {
  const last = useRef<InvProduct | undefined>(undefined);
  const found = id ? products.find((p) => p.id === id) ?? view.chosen.find((p) => p.id === id) : undefined;
  if (found) last.current = found;
  const held = found ?? (last.current?.id === id && id ? last.current : undefined);
  useEffect(() => {
    if (id && !held) ask(id);
  }, [id, held === undefined]);
  return held;
}

// A dispatch repeated from the outflow archive, handed over by the shell.
export interface ExitDraft {
  productId?: string;
  qty?: string | number;
  amount?: string | number;
  person?: string;
}

interface Quote {
  qty: number;
  qtyOk: boolean;
  suggestedAmount: string;
  recipeLine?: string;
  supplier?: string;
}

// The core's plan of the sale: what it will book (the points' value inside the discount)
// and what the sale earns (never for sellers).
interface PricePreview {
  error?: string;
  payable?: number;
  discountText?: string;
  netText?: string;
  taxText?: string;
  payableText?: string;
  pointsText?: string;
  profitText?: string;
}

interface SaleInfo {
  known: boolean;
  tierText?: string;
  pointsText?: string;
  suggestedPct?: number;
  applyTierText?: string;
  redeemable?: number;
  redeemValue?: number;
  redeemText?: string;
  balance?: number;
  balanceText?: string;
}

interface Drift {
  productId: string;
  old: number;
  next: number;
  text: string;
}

interface Companion {
  name: string;
  productId: string;
  buyersText: string;
}

export const IN_PRODUCT_ID = 'inv-in-product';
export const OUT_PRODUCT_ID = 'inv-out-product';
const PERSONS_LIST_ID = 'inv-persons';
const LOOKUP_DELAY_MS = 200;

// The money part of both forms. `typed` tells that the amount was typed by hand.
interface Money {
  amount: string;
  typed: boolean;
  accountId: string;
  person: string;
  cash: string;
}

const emptyMoney = (): Money => ({ amount: '', typed: false, accountId: '', person: '', cash: '' });

// The quote of the current choice, asked again on every change of product, quantity,
// unit or price mode. Late answers of an older choice are dropped.
function useQuote(kind: 'in' | 'out', productId: string, qty: string, unit: string, price: string, money: Money, onQuote: (q: Quote) => void) {
  const [quote, setQuote] = useState<Quote | null>(null);
  const asked = useRef(0);
  const last = useRef(onQuote);
  last.current = onQuote;
  useEffect(() => {
    const n = ++asked.current;
    if (!productId) {
      setQuote(null);
      return;
    }
    void call<Quote>('inventory.quote', { kind, productId, qty, unit, price, amountTyped: money.typed, amount: money.amount }).then((r) => {
      if (n !== asked.current || !r.ok) return;
      setQuote(r);
      last.current(r);
    });
  }, [productId, qty, unit, price]);
  return quote;
}

function ProductChoice({ id, products, selected, value, onChange }: {
  id: string;
  products: InvProduct[];
  selected: InvProduct | undefined;
  value: string;
  onChange: (id: string) => void;
}) {
  const { msg } = useApp();
  // The product held stays offered while the window shows others.
  const held = selected && !products.some((p) => p.id === selected.id) ? [selected] : [];
  return (
    <select id={id} class="field inv-product" value={value} aria-label={msg('inventory.selectProduct')} onChange={(e) => onChange(e.currentTarget.value)}>
      <option value="">{msg('inventory.selectProduct')}</option>
      {[...held, ...products].map((p) => (
        <option key={p.id} value={p.id}>
          {p.label}
        </option>
      ))}
    </select>
  );
}

// The search over a form's products and the pager of its window, above the form's row.
function ChoiceSearch({ side, q, window: w, setAsk }: { side: 'in' | 'out'; q: string; window: ListWindowReply; setAsk: SetAsk }) {
  const { msg } = useApp();
  const [text, setText] = useState(q);
  useEffect(() => setText(q), [q]);
  useEffect(() => {
    if (text === q) return;
    const timer = setTimeout(() => setAsk(side === 'in' ? { inQ: text, inOffset: 0 } : { outQ: text, outOffset: 0 }), LOOKUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return (
    <div class="inv-choice-bar">
      <input
        type="search"
        class="field inv-product-search"
        value={text}
        placeholder={msg('products.searchPh')}
        aria-label={msg('products.searchPh')}
        data-field="productSearch"
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <Pager window={w} name={`inv-${side}`} onPage={(offset) => setAsk(side === 'in' ? { inOffset: offset } : { outOffset: offset })} />
    </div>
  );
}

function UnitChoice({ product, value, onChange }: { product: InvProduct | undefined; value: string; onChange: (u: 'main' | 'sub') => void }) {
  if (!product || !product.subUnit) return null;
  return (
    <select class="field inv-unit" value={value} aria-label={product.unit} onChange={(e) => onChange(e.currentTarget.value as 'main' | 'sub')}>
      <option value="main">{product.unit}</option>
      <option value="sub">{product.subUnit}</option>
    </select>
  );
}

interface FoundPerson {
  found: boolean;
  name?: string;
  line?: string;
}

// The customer picker: a customer number, phone or part of a name; the core looks the
// person up and the form takes the name. Typing a known person in the counterparty field
// fills the number here.
function CustomerPicker({ view, person, onPick }: { view: InvView; person: string; onPick: (name: string) => void }) {
  const { msg } = useApp();
  const known = view.known.find((p) => p.name === person.trim());
  const [text, setText] = useState('');
  const [line, setLine] = useState('');
  const asked = useRef(0);
  useEffect(() => {
    if (known) setText(known.customerNoText);
    else if (person === '') {
      setText('');
      setLine('');
    }
  }, [known?.name, person === '']);
  const change = (typed: string) => {
    setText(typed);
    const n = ++asked.current;
    if (typed.trim() === '') {
      setLine('');
      return;
    }
    void call<FoundPerson>('inventory.findPerson', { text: typed }).then((r) => {
      if (n !== asked.current) return;
      if (r.ok && r.found && r.name) {
        setLine(r.line ?? '');
        onPick(r.name);
      } else setLine('');
    });
  };
  return (
    <label class="inv-field inv-field-narrow">
      <span class="inv-label">{msg('accounting.custNo')}</span>
      <input class="field" value={text} placeholder={msg('accounting.custNoPh')} aria-label={msg('accounting.custNoPh')} data-field="custNo" onInput={(e) => change(e.currentTarget.value)} />
      {line && <span class="muted inv-picked" data-picked>{line}</span>}
    </label>
  );
}

// Amount, account, counterparty with the customer picker, and the cash part.
function MoneyFields({ view, side, setAsk, money, setMoney, amountPh, personPh }: {
  view: InvView;
  side: 'in' | 'out';
  setAsk: SetAsk;
  money: Money;
  setMoney: (fn: (m: Money) => Money) => void;
  amountPh: string;
  personPh: string;
}) {
  const { msg } = useApp();
  // The view is asked for the persons matching what is typed (the suggestions) and for the
  // person named, after a short pause.
  // A cleared field asks nothing: the form was saved or emptied.
  useEffect(() => {
    if (money.person === '') return;
    const timer = setTimeout(() => setAsk(side === 'in' ? { personQ: money.person, inPerson: money.person } : { personQ: money.person, outPerson: money.person }), LOOKUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [money.person]);
  return (
    <div class="inv-money">
      <CustomerPicker view={view} person={money.person} onPick={(person) => setMoney((m) => ({ ...m, person }))} />
      <label class="inv-field">
        <span class="inv-label">{amountPh}</span>
        <div class="inv-suffixed">
          <NumberInput
            decimal
            value={money.amount}
            placeholder={`${amountPh}${view.currencySuffix ?? ''}`}
            aria-label={amountPh}
            data-field="amount"
            onChange={(raw) => setMoney((m) => ({ ...m, amount: raw, typed: raw !== '' }))}
          />
        </div>
      </label>
      <label class="inv-field">
        <span class="inv-label">{msg('inventory.accountPh')}</span>
        <select class="field" value={money.accountId} aria-label={msg('inventory.accountPh')} onChange={(e) => {
          const accountId = e.currentTarget.value;
          setMoney((m) => ({ ...m, accountId }));
        }}>
          <option value="">{msg('inventory.accountPh')}</option>
          {view.accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.balanceText ? `${a.name} (${a.balanceText})` : a.name}
            </option>
          ))}
        </select>
      </label>
      <label class="inv-field">
        <span class="inv-label">{personPh}</span>
        <input class="field" list={PERSONS_LIST_ID} value={money.person} placeholder={personPh} aria-label={personPh} data-field="person" onInput={(e) => {
          const person = e.currentTarget.value;
          setMoney((m) => ({ ...m, person }));
        }} />
      </label>
      <label class="inv-field">
        <span class="inv-label">{msg('inventory.cashPh')}</span>
        <NumberInput decimal value={money.cash} placeholder={msg('inventory.cashPh')} aria-label={msg('inventory.cashPh')} data-field="cash" onChange={(cash) => setMoney((m) => ({ ...m, cash }))} />
      </label>
    </div>
  );
}

function Empty({ title, hint }: { title: string; hint: string }) {
  return (
    <div class="inv-empty">
      <Icon name="box" size={28} />
      <p class="inv-empty-title">{title}</p>
      <p class="muted">{hint}</p>
    </div>
  );
}

// Shared by both forms: the date field starts at today, the rest empty.
function useCommonFields(today: string) {
  const [productId, setProductId] = useState('');
  const [unit, setUnit] = useState<'main' | 'sub'>('main');
  const [qty, setQty] = useState('');
  const [date, setDate] = useState(today);
  const [description, setDescription] = useState('');
  const [money, setMoney] = useState<Money>(emptyMoney);
  useEffect(() => {
    setDate((d) => d || today);
  }, [today]);
  const clear = () => {
    setProductId('');
    setUnit('main');
    setQty('');
    setDate(today);
    setDescription('');
    setMoney(emptyMoney());
  };
  return { productId, setProductId, unit, setUnit, qty, setQty, date, setDate, description, setDescription, money, setMoney, clear };
}

export function StockInForm({ view, ask, setAsk, onSaved }: { view: InvView; ask: ViewAsk; setAsk: SetAsk; onSaved: () => void }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const f = useCommonFields(view.today);
  const [drift, setDrift] = useState<Drift | null>(null);
  const guard = useRef(debounceGuard(1200));
  const newChoice = useRef(false);
  const choice = choiceOf(view, 'in');
  const product = useHeldProduct(view, choice.products, f.productId, (inId) => setAsk({ inId }));

  useQuote('in', f.productId, f.qty, f.unit, 'retail', f.money, (q) => {
    const supplier = newChoice.current ? q.supplier ?? '' : null;
    newChoice.current = false;
    f.setMoney((m) => ({
      ...m,
      person: supplier ?? m.person,
      amount: m.typed || view.seller ? m.amount : q.suggestedAmount,
    }));
  });

  const choose = (id: string) => {
    newChoice.current = true;
    f.setProductId(id);
    f.setUnit('main');
  };

  const submit = async (e: Event) => {
    e.preventDefault();
    if (blockViewer() || !guard.current()) return;
    const m = f.money;
    const body: Record<string, unknown> = { productId: f.productId, qty: f.qty, unit: f.unit, jalaliDate: f.date, description: f.description };
    if (m.amount.trim() !== '') body.money = { amount: m.amount, cash: m.cash, accountId: m.accountId, person: m.person.trim() };
    const r = await call<{ message: string; drift?: Drift }>('inventory.entry', body);
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    f.clear();
    setDrift(r.drift ?? null);
    showSuccess();
    toast(r.message);
    onSaved();
  };

  const updateBuy = async () => {
    if (!drift || blockViewer()) return;
    const r = await call<{ message: string }>('inventory.updateBuy', { productId: drift.productId, price: drift.next });
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    setDrift(null);
    toast(r.message);
    onSaved();
  };

  return (
    <form class="card inv-form" data-form="in" onSubmit={submit}>
      <h3 class="inv-title">{msg('inventory.entryTitle')}</h3>
      {choice.total === 0 ? (
        <Empty title={msg('inventory.noProducts')} hint={msg('inventory.noProductsHint')} />
      ) : (
        <>
          <ChoiceSearch side="in" q={ask.inQ} window={choice.window} setAsk={setAsk} />
          <div class="inv-row">
            <ProductChoice id={IN_PRODUCT_ID} products={choice.products} selected={product} value={f.productId} onChange={choose} />
            <UnitChoice product={product} value={f.unit} onChange={f.setUnit} />
            <NumberInput decimal value={f.qty} onChange={f.setQty} placeholder={msg('inventory.qtyPh')} aria-label={msg('inventory.qtyPh')} data-field="qty" />
            <DatePicker value={f.date} onChange={f.setDate} placeholder={msg('inventory.datePh')} aria-label={msg('inventory.datePh')} />
            <input class="field" value={f.description} placeholder={msg('inventory.descPh')} aria-label={msg('inventory.descPh')} onInput={(e) => f.setDescription(e.currentTarget.value)} />
          </div>
          <MoneyFields view={view} side="in" setAsk={setAsk} money={f.money} setMoney={f.setMoney} amountPh={msg('inventory.amountInPh')} personPh={msg('inventory.personInPh')} />
          {!readonly && (
            <div class="inv-actions">
              <button type="submit" class="btn btn-primary">
                {msg('inventory.submitEntry')}
              </button>
            </div>
          )}
        </>
      )}
      {drift && (
        <div class="inv-drift" role="status">
          <span>{drift.text}</span>
          <button type="button" class="btn btn-primary" onClick={() => void updateBuy()}>
            {msg('inventory.buyUpdate')}
          </button>
          <button type="button" class="btn" onClick={() => setDrift(null)}>
            {msg('common.cancel')}
          </button>
        </div>
      )}
    </form>
  );
}

export function StockOutForm({ view, ask, setAsk, draft, onSaved }: { view: InvView; ask: ViewAsk; setAsk: SetAsk; draft: ExitDraft | null; onSaved: () => void }) {
  const { msg } = useApp();
  const { readonly } = useReadOnly();
  const f = useCommonFields(view.today);
  const [priceMode, setPriceMode] = useState<'retail' | 'wholesale'>('retail');
  const [discount, setDiscount] = useState('');
  const [discountPct, setDiscountPct] = useState('');
  const [taxPct, setTaxPct] = useState('');
  const [coupon, setCoupon] = useState('');
  const [companions, setCompanions] = useState<Companion[]>([]);
  const [loyalty, setLoyalty] = useState<SaleInfo | null>(null);
  const [preview, setPreview] = useState<PricePreview | null>(null);
  // The points offered to one customer; used only when the sale is still to that customer.
  const [redeem, setRedeem] = useState<{ person: string; points: number } | null>(null);
  const guard = useRef(debounceGuard(1200));
  const choice = choiceOf(view, 'out');
  const product = useHeldProduct(view, choice.products, f.productId, (outId) => setAsk({ outId }));

  const quote = useQuote('out', f.productId, f.qty, f.unit, priceMode, f.money, (q) => {
    f.setMoney((m) => (m.typed ? m : { ...m, amount: q.suggestedAmount }));
  });

  // The draft of a repeated dispatch, once: its amount counts as typed by hand.
  useEffect(() => {
    if (!draft) return;
    const amount = draft.amount === undefined || draft.amount === null ? '' : String(draft.amount);
    f.setProductId(draft.productId ?? '');
    f.setUnit('main');
    f.setQty(draft.qty === undefined || draft.qty === null ? '' : String(draft.qty));
    f.setMoney((m) => ({ ...m, amount, typed: amount !== '', person: draft.person ?? '' }));
  }, [draft]);

  // Companions are asked once per product choice.
  useEffect(() => {
    setCompanions([]);
    if (!f.productId) return;
    let live = true;
    void call<{ items: Companion[] }>('inventory.companions', { productId: f.productId }).then((r) => {
      if (live && r.ok) setCompanions(r.items ?? []);
    });
    return () => {
      live = false;
    };
  }, [f.productId]);

  // The customer's debt, tier and points, after a short pause in typing.
  const person = f.money.person.trim();
  useEffect(() => {
    if (!person) {
      setLoyalty(null);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      void call<SaleInfo>('inventory.saleInfo', { person, amount: f.money.amount }).then((r) => {
        if (live) setLoyalty(r.ok && r.known ? r : null);
      });
    }, LOOKUP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [person, f.money.amount]);

  // The points chosen count only while the sale is still to the customer they were offered to.
  const points = redeem && redeem.person === person ? redeem.points : 0;
  // The pressed button shows what is used: when the amount changes what may be redeemed,
  // the points used follow it.
  useEffect(() => {
    if (!redeem || redeem.person !== person || !loyalty) return;
    const q = loyalty.redeemable ?? 0;
    if (q !== redeem.points) setRedeem(q > 0 ? { person, points: q } : null);
  }, [loyalty?.redeemable]);

  // The core's plan of the sale (the pricing chain, the points, the live profit) whenever
  // there is an amount; the chain's line shows while a discount, coupon, tax or points apply.
  const priced = discount !== '' || discountPct !== '' || taxPct !== '' || coupon.trim() !== '' || points > 0;
  useEffect(() => {
    if (f.money.amount === '') {
      setPreview(null);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      void call<PricePreview>('inventory.price', {
        productId: f.productId,
        qty: f.qty,
        unit: f.unit,
        amount: f.money.amount,
        discountPct,
        discount,
        coupon: coupon.trim(),
        taxPct,
        person,
        redeemPoints: points,
      }).then((r) => {
        if (!live) return;
        if (r.ok) setPreview(r);
        else setPreview({ error: r.error });
      });
    }, LOOKUP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [f.productId, f.qty, f.unit, f.money.amount, discount, discountPct, taxPct, coupon, person, points]);

  const choose = (id: string) => {
    f.setProductId(id);
    f.setUnit('main');
    setPriceMode('retail');
  };

  const switchPrice = (mode: 'retail' | 'wholesale') => {
    if (mode === priceMode) return;
    setPriceMode(mode);
    f.setMoney((m) => (m.typed ? m : { ...m, amount: '' }));
  };

  const clear = () => {
    f.clear();
    setPriceMode('retail');
    setDiscount('');
    setDiscountPct('');
    setTaxPct('');
    setCoupon('');
    setRedeem(null);
    setPreview(null);
  };

  const submit = async (e: Event) => {
    e.preventDefault();
    if (blockViewer() || !guard.current()) return;
    const m = f.money;
    const r = await call<{ id: string; message: string; invoiceNo?: string; invoiceText?: string; emptied?: boolean; priced?: boolean }>('inventory.sell', {
      productId: f.productId,
      qty: f.qty,
      unit: f.unit,
      jalaliDate: f.date,
      description: f.description,
      price: priceMode,
      amount: m.amount,
      discountPct,
      discount,
      coupon: coupon.trim(),
      taxPct,
      cash: m.cash,
      accountId: m.accountId,
      person: m.person.trim(),
      redeemPoints: points,
    });
    if (!r.ok) {
      toast(r.error, 'error');
      return;
    }
    clear();
    showSuccess();
    // A numbered sale names its invoice, for the seller to read out or write down; a
    // priced one offers its receipt.
    const receipt = r.priced ? { label: msg('invoice.receipt'), run: () => openInvoice(r.id) } : undefined;
    toast(r.invoiceText ? `${r.message} — ${r.invoiceText}` : r.message, 'success', receipt);
    onSaved();
  };

  const previewLine = priced && preview && !preview.error
    ? [
        preview.pointsText,
        preview.discountText && `${msg('inventory.exitDiscount')}: ${preview.discountText}`,
        preview.netText && `${msg('inventory.netAmount')}: ${preview.netText}`,
        preview.taxText && `${msg('inventory.taxAmount')}: ${preview.taxText}`,
        preview.payableText && `${msg('inventory.payable')}: ${preview.payableText}`,
      ].filter(Boolean).join(' • ')
    : '';

  return (
    <form class="card inv-form" data-form="out" onSubmit={submit}>
      <h3 class="inv-title">{msg('inventory.exitTitle')}</h3>
      {choice.total === 0 ? (
        <Empty title={msg('inventory.noStock')} hint={msg('inventory.noStockHint')} />
      ) : (
        <>
          <ChoiceSearch side="out" q={ask.outQ} window={choice.window} setAsk={setAsk} />
          <div class="inv-row">
            <ProductChoice id={OUT_PRODUCT_ID} products={choice.products} selected={product} value={f.productId} onChange={choose} />
            <UnitChoice product={product} value={f.unit} onChange={f.setUnit} />
            <NumberInput decimal value={f.qty} onChange={f.setQty} placeholder={msg('inventory.qtyPh')} aria-label={msg('inventory.qtyPh')} data-field="qty" />
            <DatePicker value={f.date} onChange={f.setDate} placeholder={msg('inventory.datePh')} aria-label={msg('inventory.datePh')} />
            <input class="field" value={f.description} placeholder={msg('inventory.descPh')} aria-label={msg('inventory.descPh')} onInput={(e) => f.setDescription(e.currentTarget.value)} />
          </div>
          {companions.length > 0 && (
            <div class="inv-companions">
              <span class="inv-label">{msg('inventory.companionOf')}</span>
              {companions.map((c) => (
                <button type="button" key={c.name} class="btn small-btn" onClick={() => choose(c.productId)}>
                  {c.name} · {c.buyersText}
                </button>
              ))}
              <span class="muted inv-hint">{msg('inventory.companionHint')}</span>
            </div>
          )}
          {quote?.recipeLine && <p class="inv-recipe muted">{quote.recipeLine}</p>}
          {product?.hasWholesale && (
            <div class="inv-price-modes" role="group">
              {(['retail', 'wholesale'] as const).map((mode) => (
                <button type="button" key={mode} class={`btn${priceMode === mode ? ' btn-primary' : ''}`} aria-pressed={priceMode === mode} onClick={() => switchPrice(mode)}>
                  {msg(mode === 'retail' ? 'inventory.exitPriceRetail' : 'inventory.exitPriceWs')}
                </button>
              ))}
            </div>
          )}
          <MoneyFields view={view} side="out" setAsk={setAsk} money={f.money} setMoney={f.setMoney} amountPh={msg('inventory.amountOutPh')} personPh={msg('inventory.personOutPh')} />
          <div class="inv-row inv-pricing">
            <label class="inv-field">
              <span class="inv-label">{msg('inventory.exitDiscount')}</span>
              <NumberInput decimal value={discount} onChange={setDiscount} placeholder={`${msg('inventory.exitDiscount')}${view.currencySuffix ?? ''}`} aria-label={msg('inventory.exitDiscount')} data-field="discount" />
            </label>
            <label class="inv-field inv-field-narrow">
              <span class="inv-label">{msg('inventory.exitDiscountPct')}</span>
              <NumberInput decimal value={discountPct} onChange={setDiscountPct} placeholder={msg('inventory.exitDiscountPct')} aria-label={msg('inventory.exitDiscountPct')} data-field="discountPct" />
            </label>
            <label class="inv-field inv-field-narrow">
              <span class="inv-label">{msg('inventory.exitTaxPct')}</span>
              <NumberInput decimal value={taxPct} onChange={setTaxPct} placeholder={msg('inventory.exitTaxPct')} aria-label={msg('inventory.exitTaxPct')} data-field="taxPct" />
            </label>
            <label class="inv-field">
              <span class="inv-label">{msg('crm.cpApplyPh')}</span>
              <input class="field ltr" value={coupon} placeholder={msg('crm.cpApplyPh')} aria-label={msg('crm.cpApplyPh')} data-field="coupon" onInput={(e) => setCoupon(e.currentTarget.value)} />
            </label>
          </div>
          <div class="inv-badges">
            {loyalty && (loyalty.balance ?? 0) > 0 && (
              <span class="badge badge-danger" data-badge="owes">
                {msg('inventory.owesNow')}: {loyalty.balanceText}
              </span>
            )}
            {loyalty?.tierText && (
              <span class="badge" data-badge="tier">
                {loyalty.tierText}
                {loyalty.pointsText ? ` · ${loyalty.pointsText} ${msg('club.points')}` : ''}
              </span>
            )}
            {!readonly && loyalty && (loyalty.suggestedPct ?? 0) > 0 && loyalty.applyTierText && (
              <button type="button" class="btn small-btn" onClick={() => setDiscountPct(String(loyalty.suggestedPct))}>
                {loyalty.applyTierText}
              </button>
            )}
            {!readonly && loyalty && (loyalty.redeemable ?? 0) > 0 && loyalty.redeemText && (
              // The core values the points into the discount it books; the form only says
              // which points are used. Pressed again, they are no longer used.
              <button
                type="button"
                class={`btn small-btn${points > 0 ? ' btn-primary' : ''}`}
                aria-pressed={points > 0}
                data-action="redeem"
                onClick={() => setRedeem(points > 0 ? null : { person, points: loyalty.redeemable ?? 0 })}
              >
                {loyalty.redeemText}
              </button>
            )}
            {!preview?.error && preview?.profitText && (
              <span class="badge badge-success" data-badge="profit">
                {msg('inventory.liveProfit')}: {preview.profitText}
              </span>
            )}
          </div>
          {preview?.error && <p class="inv-error" role="alert">{preview.error}</p>}
          {previewLine && <p class="inv-preview" data-preview>{previewLine}</p>}
          {!readonly && (
            <div class="inv-actions">
              <button type="submit" class="btn btn-primary">
                {msg('inventory.submitExit')}
              </button>
            </div>
          )}
        </>
      )}
    </form>
  );
}

export function EntryTab({ view, ask, setAsk, draft, onSaved }: { view: InvView; ask: ViewAsk; setAsk: SetAsk; draft: ExitDraft | null; onSaved: () => void }) {
  return (
    <div class="inv-entry">
      <datalist id={PERSONS_LIST_ID}>
        {view.persons.map((p) => (
          <option key={p.name} value={p.name} />
        ))}
      </datalist>
      <StockInForm view={view} ask={ask} setAsk={setAsk} onSaved={onSaved} />
      <StockOutForm view={view} ask={ask} setAsk={setAsk} draft={draft} onSaved={onSaved} />
    </div>
  );
}
