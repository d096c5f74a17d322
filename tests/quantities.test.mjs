// Quantities with fractions as the lists show them (9.6 litres of milk in the product
// list, the stock list, the drawer and the sale form's product choices, in the language's
// digits and with the unit), and a large product file imported a part at a time.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

const MILK = {
  fa: { name: 'شیر پرچرب', unit: 'لیتر', type: 'لبنیات', shown: '۹٫۶ لیتر' },
  en: { name: 'Whole milk', unit: 'L', type: 'Dairy', shown: '9.6 L' },
};

async function openPage(page, t, key) {
  await page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();
}

for (const lang of ['fa', 'en']) {
  test(`in ${lang}: 9.6 litres show as ${MILK[lang].shown} in every list`, async () => {
    const veldo = await startVeldo();
    try {
      const { page, api } = await firstRun(browser, veldo, { lang });
      const t = (key) => text(lang, key);
      const milk = MILK[lang];
      const created = await api('products.create', { name: milk.name, unit: milk.unit, seller: '', type: milk.type, sellPrice: '5', buyPrice: '3', minStock: '2' });
      assert.equal(created.ok, true, created.error);
      const { today } = await api('i18n.today');
      const entered = await api('inventory.entry', { productId: created.id, qty: '9.6', unit: 'main', jalaliDate: today, description: 'x' });
      assert.equal(entered.ok, true, entered.error);

      for (const theme of ['light', 'dark']) {
        assert.equal((await api('settings.update', { theme })).ok, true);
        await page.setViewportSize({ width: 1280, height: 900 });
        await page.reload();
        await page.waitForFunction((th) => document.documentElement.dataset.theme === th, theme);
        // Each screen wide, then narrow (the page stays where it is).
        const shots = async (what) => {
          for (const width of [1280, 390]) {
            await page.setViewportSize({ width, height: 900 });
            await page.screenshot({ path: join(artifactsDir, `qty-${what}-${lang}-${theme}-${width}.png`), fullPage: true });
          }
          await page.setViewportSize({ width: 1280, height: 900 });
        };

        await openPage(page, t, 'menu.products');
        const row = page.locator(`.product-row[data-id="${created.id}"]`);
        await row.locator('.product-stock-value', { hasText: milk.shown }).waitFor();
        await shots('products');

        await openPage(page, t, 'menu.inventory');
        const choice = page.locator('#inv-out-product');
        await choice.selectOption(created.id);
        assert.match(await choice.locator(`option[value="${created.id}"]`).textContent(), new RegExp(`\\(${milk.shown}\\)`));
        await shots('entry');

        await page.getByRole('tab', { name: t('tabs.invStock') }).click();
        const stockRow = page.locator(`.inv-stock-row[data-id="${created.id}"]`);
        await stockRow.locator('.inv-stock-qty', { hasText: milk.shown }).waitFor();
        await shots('stock');
        await stockRow.click();
        const drawer = page.locator('.inv-drawer');
        await drawer.getByText(milk.shown, { exact: true }).first().waitFor();
        // Every figure and date in the language's digits.
        if (lang === 'fa') for (const box of [stockRow, drawer]) assert.doesNotMatch(await box.textContent(), /[0-9]/);
        await shots('drawer');
        await page.keyboard.press('Escape');
        await drawer.waitFor({ state: 'detached' });
      }
    } finally {
      await veldo.stop();
    }
  });
}

test('a file of 12,001 rows is imported a part at a time and written once', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo, { lang: 'en' });
    const t = (key) => text('en', key);
    await openPage(page, t, 'menu.products');
    let csv = 'name,unit,type\n';
    for (let i = 0; i < 12000; i++) csv += `Item ${i},kg,Food\n`;
    csv += 'item 7,kg,Food\nItem 7,kg,Food\n'; // another case is another product; the same one is skipped
    await page.locator('.products-list input[type="file"]').setInputFiles({ name: 'items.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
    await page.locator('.toast', { hasText: '12,001 products added, 1 rows skipped.' }).waitFor();
    await page.locator('.products-import').waitFor({ state: 'detached' });
    assert.equal((await api('products.view', { limit: 1 })).total, 12001);
    assert.equal((await api('undo.state')).count, 1);
  } finally {
    await veldo.stop();
  }
});
