// The road of one sale as a new user walks it, on a phone in Persian and on a desktop in
// English: define a product, stock it in, sell part of it with a discount to a customer,
// then read the toast, the stock list and the product's drawer. In Persian no Latin digit
// may show anywhere along the way; the drawer's badges name each record's kind.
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

// A page of the menu: the bottom bar's button on a phone when it has one, otherwise the
// side menu (behind "More" on a phone).
async function open(page, t, narrow, key) {
  if (narrow) {
    const direct = page.locator('.bottom-bar').getByRole('button', { name: t(key), exact: true });
    if (await direct.count()) return direct.first().click();
    await page.locator('.bottom-bar').getByRole('button', { name: t('mob.navMore') }).click();
  }
  await page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();
}

// The visible texts of the page (and of any open dialog) holding a Latin digit.
async function latinTexts(page) {
  return page.evaluate(() => {
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!el || !/[0-9]/.test(n.textContent)) continue;
      if (el.closest('script, style, svg, [hidden]')) continue;
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || getComputedStyle(el).visibility === 'hidden') continue;
      // Key names (F2, F3) are the keyboard's own labels.
      const digits = n.textContent.replace(/\bF\d+\b/g, '');
      if (/[0-9]/.test(digits)) found.push(n.textContent.trim());
    }
    // Values of the fields, placeholders included.
    for (const input of document.querySelectorAll('input:not([type=hidden]):not([type=checkbox]):not([type=radio]), textarea')) {
      const box = input.getBoundingClientRect();
      if (box.width === 0) continue;
      for (const v of [input.value, input.placeholder]) if (/[0-9]/.test(v)) found.push(v);
    }
    return found;
  });
}

for (const road of [
  { lang: 'fa', width: 390, height: 844, theme: 'light', product: 'برنج', customer: 'مریم', sold: '۶' },
  { lang: 'en', width: 1280, height: 900, theme: 'dark', product: 'Rice', customer: 'Mary', sold: '6' },
]) {
  test(`${road.lang} at ${road.width}px: a product stocked in and sold with a discount, seen in the toast, the stock list and the drawer`, async () => {
    const veldo = await startVeldo();
    try {
      const narrow = road.width < 800;
      const { page, t, api } = await firstRun(browser, veldo, { lang: road.lang, viewport: { width: road.width, height: road.height } });
      await api('settings.update', { theme: road.theme });
      await page.reload();
      await page.waitForFunction((th) => document.documentElement.dataset.theme === th, road.theme);
      const shot = (name) => page.screenshot({ path: join(artifactsDir, `road-${road.lang}-${road.width}-${road.theme}-${name}.png`), fullPage: true });
      const noLatin = async (where) => {
        if (road.lang !== 'fa') return;
        assert.deepEqual(await latinTexts(page), [], `Latin digits on ${where}`);
      };

      // The product.
      await open(page, t, narrow, 'menu.products');
      await page.getByPlaceholder(t('products.namePh')).first().fill(road.product);
      await page.getByPlaceholder(t('products.unitPh')).first().fill(t('products.unitKilogram'));
      await page.getByPlaceholder(t('products.sellerPh')).first().fill(road.lang === 'fa' ? 'گلستان' : 'Golestan');
      await page.getByPlaceholder(t('products.typePh')).first().fill(road.lang === 'fa' ? 'خوراکی' : 'Food');
      // A phone shows the form in steps: the prices are on the second.
      if (narrow) await page.getByRole('button', { name: t('common.next'), exact: true }).click();
      await page.getByPlaceholder(t('products.sellPh')).first().fill('1500');
      await page.getByPlaceholder(t('products.buyPh')).first().fill('1000');
      const submit = page.getByRole('button', { name: t('products.submit'), exact: true });
      if (narrow) await page.getByRole('button', { name: t('common.next'), exact: true }).click();
      await submit.click();
      await page.getByText(t('products.created'), { exact: true }).first().waitFor();
      await noLatin('the products page');

      // Ten in.
      await open(page, t, narrow, 'menu.inventory');
      const entry = page.locator('form[data-form="in"]');
      await pick(page, 'inv-in-product', road.product);
      await field(entry, 'qty').fill('10');
      await entry.getByRole('button', { name: t('inventory.submitEntry'), exact: true }).click();
      await page.locator('.toast', { hasText: t('inventory.entryOk') }).first().waitFor();
      await noLatin('the entry');

      // Four out to a customer, 15 % off: 6,000 less 900 is 5,100.
      const exit = page.locator('form[data-form="out"]');
      await pick(page, 'inv-out-product', road.product);
      await field(exit, 'qty').fill('4');
      await field(exit, 'discountPct').fill('15');
      await field(exit, 'person').fill(road.customer);
      const net = road.lang === 'fa' ? '۵٬۱۰۰' : '5,100';
      await exit.locator('[data-preview]', { hasText: net }).waitFor();
      await noLatin('the sale form');
      await shot('sale');
      await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
      const toast = page.locator('.toast', { hasText: t('inventory.exitOk') }).first();
      await toast.waitFor();
      await noLatin('the toast');
      await shot('toast');

      // The stock list: six left.
      await page.getByRole('tab', { name: t('tabs.invStock') }).click();
      const row = page.locator('.inv-stock-row', { hasText: road.product }).first();
      await row.waitFor();
      assert.match(await row.innerText(), new RegExp(road.sold));
      await noLatin('the stock list');
      await shot('stock');

      // The drawer: the sale and the entry, each badge named by its kind, with its date.
      // By the name: the row also holds the product's history button.
      await row.locator('.inv-stock-name').click();
      const drawer = page.locator('.inv-drawer');
      const latest = drawer.locator('[data-section="latest"] li');
      await latest.nth(1).waitFor();
      assert.equal(await latest.nth(0).locator('.badge').innerText(), t('inventory.exitTitle'));
      assert.equal(await latest.nth(1).locator('.badge').innerText(), t('inventory.entryTitle'));
      const dateShown = await latest.nth(0).locator('.muted').innerText();
      assert.match(dateShown, road.lang === 'fa' ? /^[۰-۹]{4}\/[۰-۹]{2}\/[۰-۹]{2}$/ : /^\d{4}\/\d{2}\/\d{2}$/);
      await noLatin('the drawer');
      await shot('drawer');
    } finally {
      await veldo.stop();
    }
  });
}
