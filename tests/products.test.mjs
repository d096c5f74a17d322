// The Products page as a Persian user meets it: define two products, edit one, find it
// by searching, delete it, and see that what the page showed is what the core stored.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, startVeldo, text, GUARD_MS } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

async function fill(page, placeholder, value) {
  await page.getByPlaceholder(placeholder).first().fill(value);
}

async function define(page, { name, unit, seller, type, sell, buy }) {
  await fill(page, t('products.namePh'), name);
  await fill(page, t('products.unitPh'), unit);
  await fill(page, t('products.sellerPh'), seller);
  await fill(page, t('products.typePh'), type);
  await fill(page, t('products.sellPh'), sell);
  await fill(page, t('products.buyPh'), buy);
  await page.getByRole('button', { name: t('products.submit'), exact: true }).click();
}

test('in Persian: define, edit, search and delete a product', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page } = await firstRun(browser, veldo, { currency: null });
    const view = async (body = {}) =>
      (await (await context.request.post(`${veldo.origin}/api/products.view`, { data: body })).json());

    await page.locator('.side-menu').getByRole('button', { name: t('menu.products') }).first().click();
    await page.getByText(t('products.newTitle'), { exact: true }).waitFor();
    await page.getByText(t('products.emptyTitle'), { exact: true }).waitFor();

    await define(page, { name: 'برنج هاشمی', unit: 'کیلوگرم', seller: 'گلستان', type: 'خوراکی', sell: '150000', buy: '120000' });
    await page.getByText(t('products.created'), { exact: true }).first().waitFor();
    await page.waitForTimeout(GUARD_MS); // a second press within the guard counts as a repeat
    await define(page, { name: 'چای سبز', unit: 'بسته', seller: '', type: 'نوشیدنی', sell: '90000', buy: '70000' });
    const rows = page.locator('.product-row[data-id]');
    await page.waitForFunction(() => document.querySelectorAll('.product-row[data-id]').length === 2);
    // The count and the row texts are in Persian digits; the row shows the supplier and unit.
    assert.equal((await page.locator('.products-list .products-title .badge').textContent()).trim(), '۲');
    const rice = rows.filter({ hasText: 'برنج هاشمی' });
    assert.match(await rice.textContent(), /گلستان \(کیلوگرم\)/);
    assert.match(await rice.textContent(), /[۰-۹]/);
    await page.screenshot({ path: join(artifactsDir, 'products-fa-1280x900.png'), fullPage: true });

    // Edit: the form is filled from the record; a new sale price and name are saved.
    await rice.getByRole('button', { name: t('products.editTitle2') }).click();
    await page.getByText(t('products.editTitle'), { exact: true }).first().waitFor();
    // The record arrives from the core a moment after the form switches to editing.
    await page.waitForFunction(
      ([ph, name]) => document.querySelector(`input[placeholder="${ph}"]`)?.value === name,
      [t('products.namePh'), 'برنج هاشمی'],
    );
    await fill(page, t('products.namePh'), 'برنج طارم');
    await fill(page, t('products.sellPh'), '165000');
    await page.waitForTimeout(GUARD_MS); // past the repeated-press guard of the last save
    await page.getByRole('button', { name: t('products.saveEdit'), exact: true }).click();
    await page.getByText(t('products.updated'), { exact: true }).first().waitFor();
    await page.getByText(t('products.newTitle'), { exact: true }).waitFor();
    const edited = (await view({ q: 'طارم' })).rows;
    assert.equal(edited.length, 1);
    assert.match(edited[0].priceText, /۱۶۵/);

    // Search: only the matching row is listed; clearing lists both again.
    const search = page.getByPlaceholder(t('products.searchPh'));
    await search.fill('طارم');
    await page.waitForFunction(() => document.querySelectorAll('.product-row[data-id]').length === 1);
    assert.match(await rows.first().textContent(), /برنج طارم/);
    await search.fill('قهوه');
    await page.getByText(t('products.emptySearchHint'), { exact: true }).waitFor();
    await page.getByRole('button', { name: t('common.clear') }).click();
    await page.waitForFunction(() => document.querySelectorAll('.product-row[data-id]').length === 2);

    // Delete with its confirmation.
    await rows.filter({ hasText: 'برنج طارم' }).getByRole('button', { name: t('products.deleteTitle') }).click();
    await page.getByText(t('products.deleteConfirm').replace('{n}', 'برنج طارم'), { exact: true }).waitFor();
    await page.getByRole('button', { name: t('products.deleteYes'), exact: true }).click();
    await page.getByText(`«برنج طارم» — ${t('products.deleted')}`, { exact: true }).first().waitFor();
    await page.waitForFunction(() => document.querySelectorAll('.product-row[data-id]').length === 1);
    const left = await view();
    assert.equal(left.count, 1);
    assert.equal(left.rows[0].name, 'چای سبز');
    await context.close();
  } finally {
    await veldo.stop();
  }
});
