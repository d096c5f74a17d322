// The open page re-reads what it shows once per change, and only when the change wrote a
// store it shows: one sale is one inventory.view, an undo one more, a change elsewhere none.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const SETTLE_MS = 1500;  // long enough for a second read to show up after the first

test('one sale makes one re-read of the open inventory view; a change it does not show, none', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'en' });
    const product = await api('products.create', { name: 'Tea', unit: 'box', seller: '', type: 'Drink', sellPrice: '20', buyPrice: '10' });
    assert.equal(product.ok, true, product.error);
    const { today } = await api('i18n.today');
    assert.equal((await api('inventory.entry', { productId: product.id, qty: '10', jalaliDate: today })).ok, true);

    await page.locator('.side-menu').getByRole('button', { name: t('menu.inventory') }).first().click();
    const exit = page.locator('form[data-form="out"]');
    const option = page.locator('#inv-out-product option', { hasText: 'Tea' });
    await option.waitFor({ state: 'attached' });
    await page.waitForTimeout(SETTLE_MS);

    let reads = 0;
    let listReads = 0;
    page.on('request', (r) => {
      if (r.url().endsWith('/api/inventory.view')) reads += 1;
      if (r.url().endsWith('/api/inventory.stockList')) listReads += 1;
    });
    const readsAfter = async (what) => {
      await page.waitForTimeout(SETTLE_MS);
      const n = reads;
      reads = 0;
      return `${what}: ${n}`;
    };

    await page.selectOption('#inv-out-product', await option.getAttribute('value'));
    await exit.locator('[data-field="qty"]').first().fill('1');
    await exit.locator('[data-field="amount"]').first().fill('20');
    const sold = page.waitForResponse((r) => r.url().endsWith('/api/inventory.sell'));
    await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
    const reply = await (await sold).json();
    assert.equal(reply.ok, true, reply.error);
    assert.equal(await readsAfter('sale'), 'sale: 1');

    assert.equal((await api('undo.run', { at: reply.undoAt })).ok, true);
    assert.equal(await readsAfter('undo'), 'undo: 1');

    // The theme is a setting, no store of the page: nothing to read again.
    assert.equal((await api('settings.update', { theme: 'dark', themeAuto: false })).ok, true);
    assert.equal(await readsAfter('setting'), 'setting: 0');

    // A product made elsewhere is in the entry form's choices.
    assert.equal((await api('products.create', { name: 'Coffee', unit: 'box', seller: '', type: 'Drink', sellPrice: '30', buyPrice: '15' })).ok, true);
    assert.equal(await readsAfter('product'), 'product: 1');
    await page.locator('#inv-in-product option', { hasText: 'Coffee' }).waitFor({ state: 'attached' });

    // With the stock list open, a sale made elsewhere re-reads the tiles and the list once each.
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    await page.locator(`.inv-stock-row[data-id="${product.id}"]`).waitFor();
    await page.waitForTimeout(SETTLE_MS);
    reads = 0;
    listReads = 0;
    const elsewhere = await api('inventory.sell', { productId: product.id, qty: '2', jalaliDate: today, amount: '40' });
    assert.equal(elsewhere.ok, true, elsewhere.error);
    assert.equal(await readsAfter('sale elsewhere'), 'sale elsewhere: 1');
    assert.equal(listReads, 1);
  } finally {
    await veldo.stop();
  }
});
