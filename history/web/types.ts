// The shapes the history operations answer, as the page draws them. Every text comes
// formatted by the core in the current language; an empty text is drawn as nothing.
import type { ListWindowReply } from '../../web/src/ui/Pager';
import type { Order } from './historyLogic';

// A product type's badge: its text alone, or with the colours the products list gives it.
export type TypeBadge = string | { text: string; background?: string; foreground?: string };

export interface HistoryRow {
  id: string;
  store: string;
  kind: 'in' | 'out';
  service: boolean;
  badge: string;
  title: string;
  supplier: string;
  typeBadge: TypeBadge;
  dateText: string;
  amountText: string;
  discountText: string;
  taxText: string;
  profitText: string;
  profitNegative: boolean;
  note: string;
  edited: boolean;
  invoiceNo: string;
  refunded: boolean;
  actor: string;
  canInvoice: boolean;
  invoiceTitle: string;
  canEdit: boolean;
  canDelete: boolean;
  edit: { qty: number | string; date: string; note: string };
}

export interface Range {
  from: string;
  to: string;
}

export interface HistoryView extends ListWindowReply {
  rows: HistoryRow[];
  total: number;
  badgeText: string;
  sellers: string[];
  types: string[];
  order: Order;
  quick: { today: Range; week: Range; month: Range };
  badDates?: { from: boolean; to: boolean };
  seller: boolean;
  viewer: boolean;
}

export interface OutRow {
  id: string;
  refunded: boolean;
  title: string;
  supplier: string;
  typeBadge: TypeBadge;
  dateText: string;
  amountText: string;
  discountText: string;
  person: string;
  note: string;
  priced: boolean;
  canBack: boolean;
  canRepeat: boolean;
  canRefund: boolean;
  canInvoice: boolean;
  canDelete: boolean;
  draft: { productId: string; qty: number | string; amount: number | string; person: string };
}

export interface OutflowsView extends ListWindowReply {
  rows: OutRow[];
  total: number;
  order: Order;
  viewer: boolean;
  seller: boolean;
}

export interface MonthBar {
  label: string;
  in: number;
  out: number;
  inText: string;
  outText: string;
}

export interface TurnoverRow {
  label: string;
  qtyText: string;
  revenueText: string;
  costText: string;
  profitText: string;
  negative: boolean;
  marginText: string;
}

export interface ChartsView {
  months: MonthBar[];
  monthsEmpty: boolean;
  turnover: {
    rows: TurnoverRow[];
    totalQtyText?: string;
    totalRevenueText?: string;
    totalCostText?: string;
    totalProfitText: string;
    totalNegative?: boolean;
    empty: boolean;
  };
}
