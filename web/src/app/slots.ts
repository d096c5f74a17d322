// What the modules add to the frame's and the core screens' places, so that the shell and
// the settings import no module: a module that lands adds its entry here.
import type { ComponentType } from 'preact';
import { MoveStockCard } from '../../../stock/web/MoveStockCard';
import { RestockBanner } from '../../../stock/web/RestockBanner';
import { ChequeBanner } from '../../../accounting/web/ChequeBanner';
import { openProductReport, type ReportKind } from '../../../history/web/ProductReport';
import { openInvoice } from '../../../sales/web/InvoiceView';
import { ShopCard } from '../../../sales/web/ShopCard';

// Banners above every page, after the core's own (storage, update), in this order.
export const moduleBanners: ComponentType[] = [RestockBanner, ChequeBanner];

export interface WarehouseChoice {
  id: string;
  name: string;
  current: boolean;
}

// Tools under the warehouse list of Settings → Backup (shown when there are two or more
// warehouses and the user may change data).
export const warehouseTools: ComponentType<{ warehouses: WarehouseChoice[] }>[] = [MoveStockCard];

// Opens one product's inventory or accounting report (the product drawer's two buttons);
// null while no module offers the reports.
export const productReportOpener: ((productId: string, which: ReportKind) => void) | null = openProductReport;

// Cards of Settings → General after the core's own.
export const generalCards: ComponentType[] = [ShopCard];

// Opens the invoice of a priced transaction over the current page (the sales module's
// invoice view); core screens such as the palette call it without importing the module.
export const invoiceOpener: ((id: string) => void) | null = openInvoice;
