// A sale's invoice and thermal receipt as the seller reaches them: sold with the stock-out
// form, opened from the toast's Receipt button, its figures read, printed as an invoice
// and as a receipt, saved as a receipt PDF, closed with Back and opened again from the
// product's drawer; found in History by the customer's name and refunded from the
// outflows, which gives the stock and the cashbox back; then the shop card saves the shop. Screenshots of the
// invoice and the receipt at both widths, light and dark.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

async function pick(page, selectId, name) {
  const option = page.locator(`#${selectId} option`, { hasText: name });
  await option.waitFor({ state: 'attached' });
  await page.selectOption(`#${selectId}`, await option.getAttribute('value'));
}

const field = (form, name) => form.locator(`[data-field="${name}"]`).first();

async function open(page, t, narrow, key) {
  if (narrow) {
    const direct = page.locator('.bottom-bar').getByRole('button', { name: t(key), exact: true });
    if (await direct.count()) return direct.first().click();
    await page.locator('.bottom-bar').getByRole('button', { name: t('mob.navMore') }).click();
  }
  await page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();
}

// window.print keeps what the print root holds, so the test reads what went on paper.
async function catchPrints(page) {
  await page.evaluate(() => {
    window.__prints = [];
    window.print = () => {
      window.__prints.push(document.getElementById('print-root')?.innerText ?? '');
      setTimeout(() => window.dispatchEvent(new Event('afterprint')), 0);
    };
  });
}
const printed = async (page, n) => {
  await page.waitForFunction((count) => window.__prints.length >= count, n);
  return page.evaluate((i) => window.__prints[i], n - 1);
};

for (const road of [
  { lang: 'fa', width: 390, theme: 'light', product: 'برنج', customer: 'مریم', shop: 'فروشگاه سر کوچه', money: ['۵۰', '۱۰۰', '۹۲٫۶۵'] },
  { lang: 'en', width: 1280, theme: 'dark', product: 'Rice', customer: 'Mary', shop: 'Corner shop', money: ['50', '100', '92.65'] },
]) {
  test(`${road.lang}: the receipt of a sale from its toast, printed both ways, and the shop card`, async () => {
    const veldo = await startVeldo();
    try {
      const narrow = road.width < 800;
      const { page, t, api } = await firstRun(browser, veldo, { lang: road.lang, viewport: { width: road.width, height: 860 } });
      await api('settings.update', { theme: road.theme });
      const product = await api('products.create', { name: road.product, unit: t('products.unitKilogram'), seller: 'Golestan', type: 'Food', sellPrice: '50', buyPrice: '30' });
      assert.ok(product.ok, product.error);
      const { today } = await api('i18n.today');
      assert.ok((await api('inventory.entry', { productId: product.id, qty: '10', jalaliDate: today })).ok);
      assert.ok((await api('shop.save', { name: road.shop, phone: '021-555' })).ok);
      await page.reload();
      await page.waitForFunction((th) => document.documentElement.dataset.theme === th, road.theme);
      await catchPrints(page);

      // Two at 50, 15 off, 9 % tax: 100 less 15 is 85, with 7.65 tax 92.65.
      await open(page, t, narrow, 'menu.inventory');
      const exit = page.locator('form[data-form="out"]');
      await pick(page, 'inv-out-product', road.product);
      await field(exit, 'qty').fill('2');
      await field(exit, 'discount').fill('15');
      await field(exit, 'taxPct').fill('9');
      await field(exit, 'person').fill(road.customer);
      await exit.locator('[data-preview]', { hasText: road.money[2] }).waitFor();
      await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
      const toast = page.locator('.toast', { hasText: t('inventory.exitOk') }).first();
      await toast.getByRole('button', { name: t('invoice.receipt'), exact: true }).click();

      // The invoice: the shop, the title, the line, discount, tax and payable.
      const view = page.locator('.invoice-view');
      const paper = view.locator('.invoice-paper .doc');
      await paper.waitFor();
      const text = await paper.innerText();
      for (const part of [road.shop, t('invoice.title'), road.product, road.customer, t('invoice.discount'), t('invoice.tax'), t('invoice.payable'), ...road.money])
        assert.ok(text.includes(part), `${part} in ${text}`);
      if (road.lang === 'fa') assert.doesNotMatch(text, /[0-9]/, 'Persian digits only');
      assert.equal(await view.getByPlaceholder(t('shop.namePh')).inputValue(), road.shop);

      // Printing the invoice puts the paper, without the view's controls, in the print root.
      await view.getByRole('button', { name: t('invoice.print') }).click();
      const onPaper = await printed(page, 1);
      assert.ok(onPaper.includes(t('invoice.payable')) && onPaper.includes(road.money[2]), onPaper);
      assert.ok(!onPaper.includes(t('invoice.thermal')), 'no buttons on paper');

      // The thermal receipt: shown at most 300 px wide while it prints, then the invoice again.
      await view.getByRole('button', { name: t('invoice.thermal') }).click();
      const receipt = await printed(page, 2);
      const box = await view.locator('.invoice-receipt .doc').boundingBox();
      assert.ok(box && box.width <= 300, `receipt ${box?.width} px wide`);
      assert.ok(receipt.includes('Veldo') && receipt.includes(road.money[2]) && receipt.includes(road.shop), receipt);
      await paper.waitFor();

      // The receipt as a PDF file.
      const [download] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: t('invoice.receiptPdf') }).click()]);
      assert.match(download.suggestedFilename(), /^veldo-receipt-.+\.pdf$/);

      // Screenshots: both widths, light and dark; the receipt while it is shown.
      for (const theme of ['light', 'dark']) {
        await page.evaluate((th) => {
          document.documentElement.dataset.theme = th;
        }, theme);
        for (const width of [390, 1280]) {
          // The view is fixed over the page: a viewport tall enough shows it whole.
          await page.setViewportSize({ width, height: width < 800 ? 1300 : 900 });
          await page.screenshot({ path: join(artifactsDir, `invoice-${road.lang}-${width}-${theme}.png`) });
          const before = await page.evaluate(() => window.__prints.length);
          await view.getByRole('button', { name: t('invoice.thermal') }).click();
          await printed(page, before + 1);
          await page.screenshot({ path: join(artifactsDir, `receipt-${road.lang}-${width}-${theme}.png`) });
          await paper.waitFor();
        }
      }
      await page.setViewportSize({ width: road.width, height: 860 });
      await page.evaluate((th) => {
        document.documentElement.dataset.theme = th;
      }, road.theme);

      // Back closes it; the drawer's sale opens it again, and Escape closes only the invoice.
      await view.getByRole('button', { name: t('invoice.back'), exact: true }).click();
      await view.waitFor({ state: 'detached' });
      await page.getByRole('tab', { name: t('tabs.invStock') }).click();
      // By the name: the row also holds the product's history button.
      await page.locator('.inv-stock-row', { hasText: road.product }).first().locator('.inv-stock-name').click();
      await page.locator('.inv-drawer [data-section="latest"] .inv-invoice-open').first().click();
      await paper.waitFor();
      await page.keyboard.press('Escape');
      await view.waitFor({ state: 'detached' });
      assert.ok(await page.locator('.inv-drawer').isVisible(), 'the drawer stays');
      await page.keyboard.press('Escape');

      // History finds the sale by the customer's name; the outflows tab refunds it, and
      // the stock and the cashbox get back what the sale moved.
      await open(page, t, narrow, 'menu.history');
      await page.getByPlaceholder(t('history.searchPh')).fill(road.customer);
      const found = page.locator('[data-view="history-list"] .hist-row');
      await page.waitForFunction(() => document.querySelectorAll('[data-view="history-list"] .hist-row').length === 1);
      assert.equal(await found.first().getAttribute('data-kind'), 'out');
      const saleId = await found.first().getAttribute('data-id');
      const cashbox = async () => (await api('accounting.accounts')).accounts[0].balance;
      assert.equal(await cashbox(), 92.65);
      await page.getByRole('tab', { name: t('archive.title') }).click();
      const sale = page.locator(`[data-view="outflows"] .hist-row[data-id="${saleId}"]`);
      await sale.locator('[data-action="refund"]').click();
      await page.locator('.confirm-actions').getByRole('button', { name: t('archive.refund'), exact: true }).click();
      await page.getByText(t('archive.refundOk')).first().waitFor();
      await page.locator(`[data-view="outflows"] .is-refunded[data-id="${saleId}"]`).waitFor();
      assert.equal(await cashbox(), 0);
      const stock = (await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === product.id);
      const digits = (s) => s.replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0));
      assert.match(digits(stock?.stockText ?? ''), /^10(\D|$)/);

      // The shop card saves the three fields.
      await open(page, t, narrow, 'menu.settings');
      const card = page.locator('[data-card="shop"]');
      await card.getByPlaceholder(t('shop.namePh')).fill(`${road.shop} 2`);
      await card.getByPlaceholder(t('shop.footerPh')).fill('Thanks');
      await card.getByRole('button', { name: t('shop.save'), exact: true }).click();
      const saved = page.locator('.toast', { hasText: t('shop.saved') }).first();
      await saved.waitFor();
      await saved.waitFor({ state: 'detached' });
      await card.evaluate((el) => el.scrollIntoView({ block: 'center' }));
      await page.mouse.move(0, 0); // the shot shows the card at rest, not its hovered button
      await page.screenshot({ path: join(artifactsDir, `shop-card-${road.lang}-${road.width}-${road.theme}.png`) });
      const shop = await api('shop.get');
      assert.equal(shop.name, `${road.shop} 2`);
      assert.equal(shop.phone, '021-555');
      assert.equal(shop.footer, 'Thanks');
    } finally {
      await veldo.stop();
    }
  });
}
