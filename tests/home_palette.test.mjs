// After a day's sale: the home cards and the menu badges carry its figures, the sale's
// toast and the product drawer name its invoice, and the palette's results open the
// product, the sale and the person where the pages show them. In English on a desktop and
// in Persian on a phone, where the floating button leads to the Inventory entry form.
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

const fieldOf = (form, field) => form.locator(`[data-field="${field}"]`).first();
// The number is kept left to right inside the line (isolated).
const invoiceText = (lang, no) => text(lang, 'inventory.soldInvoice').replace('{no}', `\u2066${no}\u2069`);

// A product below its minimum after the sale, and the sale made on the page; returns
// the product, the sale's reply and today's date.
async function daySale(page, api, lang, { name, person }) {
  const t = (key) => text(lang, key);
  const product = await api('products.create', { name, unit: 'box', type: 'Drink', sellPrice: '20', buyPrice: '10', minStock: '8' });
  assert.ok(product.ok, JSON.stringify(product));
  const { today } = await api('i18n.today');
  assert.ok((await api('inventory.entry', { productId: product.id, qty: '10', jalaliDate: today })).ok);

  await page.evaluate(() => window.scrollTo(0, 0));
  const exit = page.locator('form[data-form="out"]');
  const option = page.locator('#inv-out-product option', { hasText: name });
  await option.waitFor({ state: 'attached' });
  await page.selectOption('#inv-out-product', await option.getAttribute('value'));
  await fieldOf(exit, 'amount').fill('60');
  await fieldOf(exit, 'qty').fill('3');
  await fieldOf(exit, 'person').fill(person);
  const sold = page.waitForResponse((r) => r.url().endsWith('/api/inventory.sell'));
  await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
  const reply = await (await sold).json();
  assert.equal(reply.ok, true, reply.error);
  return { product, reply, today };
}

test('in English on a desktop: the toast names the invoice, home and the badges show the day, palette results open their page', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo, { lang: 'en' });
    const t = (key) => text('en', key);
    await page.locator('.side-menu').getByRole('button', { name: t('menu.inventory') }).first().click();
    const { product, reply } = await daySale(page, api, 'en', { name: 'Green tea', person: 'Maryam' });
    await page.locator('.toast', { hasText: `${t('inventory.exitOk')} — ${invoiceText('en', reply.invoiceNo)}` }).first().waitFor();

    // The Inventory badge counts the product now at 7 of its minimum 8; Home counts the
    // one notice kind present (low stock).
    const inventoryItem = page.locator('.side-menu').getByRole('button', { name: t('menu.inventory') }).first();
    await inventoryItem.locator('.shell-count', { hasText: '1' }).waitFor();
    const badges = (await api('shell.badges')).badges;
    assert.equal(badges.inventory.count, 1);
    assert.equal(badges.home.count, 1);

    await page.locator('.side-menu').getByRole('button', { name: t('menu.home') }).first().click();
    const today = page.locator('.home-card-today');
    await today.locator('.home-tile', { hasText: t('inventory.statsOutToday') }).getByText('3', { exact: true }).waitFor();
    await today.locator('.home-tile', { hasText: t('accounting.sales') }).waitFor();
    await page.locator('.home-card-lows .home-row', { hasText: 'Green tea' }).waitFor();
    await page.locator('.home-card-notif .home-row', { hasText: t('home.notifLows').replace('{n}', '1') }).waitFor();
    await page.screenshot({ path: join(artifactsDir, 'home-en-1280x900.png'), fullPage: true });

    // A low-stock row opens the product's drawer, which names the sale's invoice.
    await page.locator('.home-card-lows .home-row-open', { hasText: 'Green tea' }).click();
    const drawer = page.locator('.inv-drawer');
    await drawer.locator('.inv-drawer-name', { hasText: 'Green tea' }).waitFor();
    await drawer.locator('.inv-invoice', { hasText: invoiceText('en', reply.invoiceNo) }).waitFor();
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });

    // The palette: the product, the sale and the person, each opening where it is shown,
    // the Inventory page already open or not.
    const palette = page.locator('.palette');
    const search = async (q, group, label) => {
      await page.keyboard.press('/');
      // The palette opens on its lists before anything is typed in it.
      await palette.locator('.palette-group', { hasText: t('palette.pages') }).waitFor();
      await palette.getByRole('combobox').fill(q);
      await palette.locator('.palette-group', { hasText: t(group) }).waitFor();
      await palette.locator('.palette-item', { hasText: label }).first().click();
      await palette.waitFor({ state: 'detached' });
    };
    await search('Green', 'palette.products', 'Green tea');
    await drawer.locator('.inv-drawer-name', { hasText: 'Green tea' }).waitFor();
    await page.keyboard.press('Escape');

    // A sale opens History searched by its customer.
    await search('Maryam', 'palette.sales', 'Maryam');
    await page.getByText(t('hints.history')).waitFor();
    assert.equal(await page.getByPlaceholder(t('history.searchPh')).inputValue(), 'Maryam');

    // A party of the books (a paid sale names its customer without making one).
    assert.ok((await api('accounting.addPerson', { name: 'Maryam', phone: '', note: '' })).ok);
    await search('Maryam', 'palette.persons', 'Maryam');
    await page.locator('[data-section="persons"] input').first().waitFor();
    assert.equal(await page.locator('[data-section="persons"] input').first().inputValue(), 'Maryam');
    await page.locator('[data-person="Maryam"]').first().waitFor();

    // The sections: Inventory's stock tab, from the Accounting page.
    await page.keyboard.press('/');
    await palette.getByRole('combobox').fill(t('tabs.invStock'));
    await palette.locator('.palette-group', { hasText: t('palette.sections') }).waitFor();
    // The section's hint names its page (a page's own entry reads "Go").
    await palette.locator('.palette-item', { has: page.locator('.palette-hint', { hasText: t('menu.inventory') }) }).first().click();
    await page.getByRole('tab', { name: t('tabs.invStock'), selected: true }).waitFor();
    assert.ok(product.id);
  } finally {
    await veldo.stop();
  }
});

test('in Persian on a phone: the floating button opens the entry form, home shows the day in Persian digits', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo, { lang: 'fa', viewport: { width: 390, height: 844 } });
    const t = (key) => text('fa', key);
    await page.locator('.fab').click();
    await page.locator('.fab-entry', { hasText: t('mob.fabTxn') }).click();
    await page.locator('form[data-form="in"]').waitFor();
    const { reply } = await daySale(page, api, 'fa', { name: 'چای سبز', person: 'مریم' });
    const no = reply.invoiceNo.replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);
    await page.locator('.toast', { hasText: invoiceText('fa', no) }).first().waitFor();

    await page.locator('.bottom-bar .bottom-item', { hasText: t('menu.home') }).click();
    await page.locator('.home-card-today .home-tile', { hasText: t('inventory.statsOutToday') }).getByText('۳', { exact: true }).waitFor();
    await page.locator('.home-card-stats .home-tile', { hasText: t('inventory.statsLow') }).getByText('۱', { exact: true }).waitFor();
    await page.screenshot({ path: join(artifactsDir, 'home-fa-390x844.png'), fullPage: true });
  } finally {
    await veldo.stop();
  }
});
