// A phone (390 px) in Persian: a product row shows its minimum and price whole, and the
// floating button leaves room under each page's last control once the page is scrolled
// to its end: the last row's delete button, the accounting forms' last buttons.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

// Runs in the page: scrolls the page area to its end and lists the controls the floating
// button lies over.
function coveredByFab() {
  const main = document.querySelector('.shell-page');
  main.scrollTop = main.scrollHeight;
  window.scrollTo(0, document.body.scrollHeight);
  const f = document.querySelector('.fab-wrap, .fab').getBoundingClientRect();
  return [...main.querySelectorAll('button, input, select')]
    .filter((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.left < f.right && r.right > f.left && r.top < f.bottom && r.bottom > f.top;
    })
    .map((e) => e.getAttribute('aria-label') || e.textContent || e.getAttribute('placeholder'));
}

test('phone in Persian: whole product rows and nothing under the floating button', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'fa', viewport: { width: 390, height: 844 } });
    for (const name of ['برنج ایرانی دانه‌بلند ممتاز', 'روغن']) {
      const created = await api('products.create', { name, unit: 'kg', type: 'Food', sellPrice: '1250000', minStock: '12' });
      assert.equal(created.ok, true, created.error);
    }
    const open = async (key) => {
      await page.locator('.bottom-bar .bottom-item').last().click();
      await page.getByRole('button', { name: t(key) }).first().click();
    };

    await open('menu.products');
    const row = page.locator('.product-row', { hasText: 'روغن' });
    await row.waitFor();
    // Every detail of the row lies inside the row: none is hidden or cut at its edge.
    const cut = await row.evaluate((el) => {
      const box = el.getBoundingClientRect();
      return [...el.querySelectorAll('.product-line > span, .product-stock, .product-buttons button')]
        .filter((s) => {
          const r = s.getBoundingClientRect();
          return r.width === 0 || r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.bottom > box.bottom + 0.5 || s.scrollWidth > s.clientWidth + 1;
        })
        .map((s) => s.textContent);
    });
    assert.deepEqual(cut, []);
    assert.match(await row.locator('.product-line').textContent(), /۱۲/);
    assert.deepEqual(await page.evaluate(coveredByFab), []);

    await open('menu.accounting');
    await page.locator('form[data-form="settle"]').waitFor();
    assert.deepEqual(await page.evaluate(coveredByFab), []);
  } finally {
    await veldo.stop();
  }
});
