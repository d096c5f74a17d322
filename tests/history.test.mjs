// The History page against the core: the transactions' filters (kind, text, a quick
// range), an inline edit, a delete taken back with Undo, the outflows' return to stock
// and refund with money (stock and money read back through the core), the charts, and a
// product report opened from the product drawer. Screenshots in Persian and English, at
// 390 and 1280 px, light and dark.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

// Products, an entry of 10 of each (priced when asked: a priced record's quantity cannot
// be edited) and two cash sales of the first.
async function seed(api, names, { pricedEntries = false } = {}) {
  const { today } = await api('i18n.today');
  const made = [];
  for (const [name, seller, type] of names) {
    const p = await api('products.create', { name, unit: 'kg', seller, type, sellPrice: '20', buyPrice: '10' });
    assert.equal(p.ok, true, p.error);
    assert.equal((await api('inventory.entry', { productId: p.id, qty: '10', jalaliDate: today, ...(pricedEntries ? { money: { amount: '100' } } : {}) })).ok, true);
    made.push(p.id);
  }
  for (const qty of ['2', '3']) {
    const sold = await api('inventory.sell', { productId: made[0], qty, jalaliDate: today, amount: String(20 * Number(qty)) });
    assert.equal(sold.ok, true, sold.error);
  }
  return made;
}

// The stock the core shows for the product, as a number (its text is in Persian digits).
const latin = (s) => s.replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0)).replace(/[٬,]/g, '').replace('٫', '.');
async function stockOf(api, id) {
  const row = (await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === id);
  return Number(latin(row?.stockText ?? '').match(/-?[\d.]+/)?.[0]);
}
const cashOf = async (api) => (await api('accounting.accounts')).accounts[0].balance;
const rows = (page) => page.locator('[data-view="history-list"] .hist-row');

async function openHistory(page, t, tab) {
  await page.locator('.side-menu').getByRole('button', { name: t('menu.history') }).first().click();
  await page.getByText(t('hints.history')).waitFor();
  if (tab) await page.locator(`[data-tab="${tab}"]`).click();
}

test('in Persian: filters, edit, delete with undo, return to stock and refund, charts', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'fa' });
    const [rice] = await seed(api, [
      ['برنج', 'گلستان', 'خوراکی'],
      ['چای', 'رفاه', 'نوشیدنی'],
    ]);
    await openHistory(page, t);
    await rows(page).nth(3).waitFor();
    assert.equal(await rows(page).count(), 4);
    assert.equal(await page.locator('[data-action="clear-filters"]').count(), 0);

    // Kind: entries only; then the text narrows to one product.
    await page.locator('select[data-filter="kind"]').selectOption('in');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-view="history-list"] .hist-row')].every((r) => r.dataset.kind === 'in'));
    await page.waitForFunction(() => document.querySelectorAll('[data-view="history-list"] .hist-row').length === 2);
    await page.getByPlaceholder(t('history.searchPh')).fill('چای');
    await page.waitForFunction(() => document.querySelectorAll('[data-view="history-list"] .hist-row').length === 1);
    assert.match(await rows(page).first().textContent(), /چای/);
    // The badge counts in Persian digits: shown of all.
    assert.match(await page.locator('[data-field="badge"]').textContent(), /۱.*۴/);

    // Clear filters, then the quick range of today keeps every row of today.
    await page.locator('[data-action="clear-filters"]').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-view="history-list"] .hist-row').length === 4);
    await page.locator('[data-quick="today"]').click();
    await page.waitForFunction(() => document.querySelector('[data-filter="dateFrom"] input')?.value !== '');
    assert.equal(await rows(page).count(), 4);
    assert.equal(await page.locator('[data-action="clear-filters"]').count(), 1);
    await page.locator('[data-action="clear-filters"]').click();

    // The outputs of the filtered list: Excel in parts saved as one file, PDF, the print block.
    const csvSaved = page.waitForEvent('download');
    await page.locator('[data-action="excel"]').click();
    const csv = await csvSaved;
    assert.equal(csv.suggestedFilename(), 'veldo-history.csv');
    const csvText = readFileSync(await csv.path(), 'utf8');
    assert.ok(csvText.startsWith('\uFEFFtype,qty,name,seller,ptype,unit,date,amount,person,desc'), csvText.slice(0, 80));
    assert.equal(csvText.trim().split('\n').length, 5);
    const pdfSaved = page.waitForEvent('download');
    await page.locator('[data-action="pdf"]').click();
    assert.equal((await pdfSaved).suggestedFilename(), 'veldo-history.pdf');
    await page.locator('[data-action="print"]').click();
    const printed = page.locator('[data-view="history-list"] ~ .print-only .print-table tbody tr');
    await printed.nth(3).waitFor({ state: 'attached' });
    // With two rows selected, the batch print holds those two.
    await rows(page).nth(0).locator('.hist-check').check();
    await rows(page).nth(1).locator('.hist-check').check();
    await page.locator('[data-field="selected"]', { hasText: '۲' }).waitFor();
    await page.locator('[data-action="batch-print"]').click();
    await page.waitForFunction(() => document.querySelectorAll('.print-only .print-table tbody tr').length === 2);
    await page.locator('[data-action="clear-selection"]').click();
    await page.locator('[data-view="selection"]').waitFor({ state: 'detached' });

    // Edit the first entry of rice: 10 → 7; the stock follows.
    const before = await stockOf(api, rice);
    const entry = rows(page).filter({ hasText: 'برنج' }).and(page.locator('[data-kind="in"]'));
    await entry.locator('[data-action="edit"]').click();
    await entry.locator('[data-form="edit"] [data-field="qty"]').fill('7');
    await entry.getByRole('button', { name: t('common.save'), exact: true }).click();
    await page.getByText(t('history.editSaved')).first().waitFor();
    assert.equal(await stockOf(api, rice), before - 3);

    // Delete a sale with its confirmation, then Undo brings it back.
    const sale = rows(page).filter({ hasText: 'برنج' }).and(page.locator('[data-kind="out"]')).first();
    const saleId = await sale.getAttribute('data-id');
    await sale.locator('[data-action="delete"]').click();
    await page.getByRole('button', { name: t('history.deleteYes'), exact: true }).click();
    await page.locator(`.hist-row[data-id="${saleId}"]`).waitFor({ state: 'detached' });
    await page.locator('[data-action="undo"]').click();
    await page.locator(`.hist-row[data-id="${saleId}"]`).waitFor();

    // Outflows: return a sale to stock, then refund the other one with its money.
    await page.locator('[data-tab="outs"]').click();
    const outs = page.locator('[data-view="outflows"] .hist-row');
    await outs.nth(1).waitFor();
    const outsSaved = page.waitForEvent('download');
    await page.locator('[data-view="outflows"] [data-action="excel"]').click();
    const outsCsv = await outsSaved;
    assert.equal(outsCsv.suggestedFilename(), 'veldo-outflows.csv');
    assert.ok(readFileSync(await outsCsv.path(), 'utf8').startsWith('\uFEFFtype,qty,name,seller,ptype,unit,date,amount,person,desc'));
    const stock0 = await stockOf(api, rice);
    const cash0 = await cashOf(api);
    const returned = outs.nth(0);
    await returned.locator('[data-action="back"]').click();
    await page.getByText(t('archive.backOk'), { exact: false }).first().waitFor();
    const stock1 = await stockOf(api, rice);
    assert.ok(stock1 > stock0, `${stock1} > ${stock0}`);
    assert.equal(await cashOf(api), cash0);

    const refunded = outs.nth(1);
    const refundId = await refunded.getAttribute('data-id');
    await refunded.locator('[data-action="refund"]').click();
    await page.getByText(`${t('archive.refund')}؟`, { exact: true }).waitFor();
    await page.locator('.confirm-actions').getByRole('button', { name: t('archive.refund'), exact: true }).click();
    await page.getByText(t('archive.refundOk')).first().waitFor();
    await outs.and(page.locator(`.is-refunded[data-id="${refundId}"]`)).waitFor();
    assert.ok((await stockOf(api, rice)) > stock1);
    assert.ok((await cashOf(api)) < cash0);
    // A refunded sale offers neither a second refund nor a return.
    assert.equal(await page.locator(`[data-view="outflows"] .hist-row[data-id="${refundId}"]`).locator(`[data-action="refund"], [data-action="back"]`).count(), 0);

    // Repeat fills the inventory's stock-out form with the dispatch.
    await outs.nth(0).locator('[data-action="repeat"]').click();
    await page.waitForFunction((id) => document.querySelector('#inv-out-product')?.value === id, rice);
    await page.locator('form[data-form="out"] [data-field="qty"]').first().waitFor();
    await openHistory(page, t);

    // Charts: twelve months, this one's bars above the zero height; the turnover lists rice.
    await page.locator('[data-tab="charts"]').click();
    const months = page.locator('.hist-month');
    await months.nth(11).waitFor();
    assert.equal(await months.count(), 12);
    const tallest = await page.$$eval('.hist-month .inv-bar', (bars) => Math.max(...bars.map((b) => b.getBoundingClientRect().height)));
    assert.equal(Math.round(tallest), 110);
    await page.locator('[data-view="turnover"] .hist-turnover-row', { hasText: 'برنج' }).waitFor();

    // Deleted: no team yet.
    await page.locator('[data-tab="deleted"]').click();
    await page.getByText(t('histDeleted.empty')).waitFor();
    await page.getByText(t('sync.noTeam')).waitFor();
  } finally {
    await veldo.stop();
  }
});

test('a product report opens from the drawer and goes back', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'en' });
    await seed(api, [['Rice', 'Golestan', 'Food']], { pricedEntries: true });
    await page.locator('.side-menu').getByRole('button', { name: t('menu.inventory') }).first().click();
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    await page.locator('.inv-stock-row', { hasText: 'Rice' }).locator('.inv-stock-name').click();
    await page.locator('[data-action="report-inventory"]').click();
    const report = page.locator('[data-report="inventory"]');
    await report.getByText('Rice', { exact: true }).waitFor();
    // Three movements: +10, −2, −3 leave a running balance of 5.
    await report.locator('tbody tr').nth(2).waitFor();
    assert.equal(await report.locator('tbody tr').count(), 3);
    assert.equal((await report.locator('tbody tr').nth(2).locator('td').nth(3).textContent()).trim().startsWith('5'), true);
    await page.locator('.hist-report-bar [data-action="back"]').click();
    await report.waitFor({ state: 'detached' });

    await page.locator('.inv-stock-row', { hasText: 'Rice' }).locator('.inv-stock-name').click();
    await page.locator('[data-action="report-accounting"]').click();
    const acc = page.locator('[data-report="accounting"]');
    await acc.locator('[data-field="profit"]').waitFor();
    assert.equal(await acc.locator('tbody tr').count(), 3);
    await page.locator('.hist-report-bar [data-action="back"]').click();

    // The stock list's product history opens History searched by the product's name.
    await page.locator('.inv-stock-row', { hasText: 'Rice' }).getByRole('button', { name: t('inventory.productHistory') }).click();
    await page.getByText(t('hints.history')).waitFor();
    assert.equal(await page.getByPlaceholder(t('history.searchPh')).inputValue(), 'Rice');
    await page.locator('[data-view="history-list"] .hist-row').nth(2).waitFor();
  } finally {
    await veldo.stop();
  }
});

test('in seller mode the history shows no profit, cost or accounting', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'en' });
    await seed(api, [['Rice', 'Golestan', 'Food']], { pricedEntries: true });
    assert.equal((await api('locks.enterSeller')).ok, true);
    await page.reload();
    await openHistory(page, t);
    await rows(page).nth(2).waitFor();
    assert.equal(await page.locator('[data-view="history-list"] [data-field="profit"]').count(), 0);
    // An entry's amount is a buy price: not shown.
    assert.doesNotMatch(await rows(page).and(page.locator('[data-kind="in"]')).textContent(), /€/);
    await page.locator('[data-tab="charts"]').click();
    const turnover = page.locator('[data-view="turnover"] .hist-turnover-row', { hasText: 'Rice' });
    await turnover.waitFor();
    assert.doesNotMatch(await turnover.textContent(), new RegExp(`${t('turnover.cost')}|${t('turnover.profit')}`));
    await page.locator('.side-menu').getByRole('button', { name: t('menu.inventory') }).first().click();
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    await page.locator('.inv-stock-row', { hasText: 'Rice' }).locator('.inv-stock-name').click();
    await page.locator('[data-action="report-inventory"]').waitFor();
    assert.equal(await page.locator('[data-action="report-accounting"]').count(), 0);
  } finally {
    await veldo.stop();
  }
});

test('screens in Persian and English, phone and desktop, light and dark', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo, { lang: 'fa' });
    await seed(api, [
      ['برنج ایرانی دانه‌بلند ممتاز', 'گلستان', 'خوراکی'],
      ['چای', 'رفاه', 'نوشیدنی'],
    ]);
    const problems = [];
    for (const lang of ['fa', 'en']) {
      assert.equal((await api('i18n.setLang', { lang })).ok, true);
      // The open page reloads itself into the new language; the loop's own reloads wait for that.
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      const historyLabel = text(lang, 'menu.history');
      for (const theme of ['light', 'dark']) {
        assert.equal((await api('settings.update', { theme, themeAuto: false })).ok, true);
        for (const width of [390, 1280]) {
          await page.setViewportSize({ width, height: 900 });
          // A reload the page's own change of theme or language cuts short is taken again.
          await page.reload().catch(() => page.reload());
          await page.waitForFunction((l) => document.documentElement.lang === l, lang);
          if (width === 390) {
            await page.locator('.bottom-bar .bottom-item').last().click();
            await page.locator('.drawer-panel').getByRole('button', { name: historyLabel }).first().click();
          } else {
            await page.locator('.side-menu .side-item', { hasText: historyLabel }).click();
          }
          for (const tab of ['list', 'outs', 'charts']) {
            await page.locator(`[data-tab="${tab}"]`).click();
            await page.locator('.hist-row:visible, .hist-month:visible').first().waitFor();
            // Nothing of the page runs past its width.
            const over = await page.evaluate(() =>
              [...document.querySelectorAll('.hist-page *')]
                .filter((el) => {
                  const r = el.getBoundingClientRect();
                  return r.width > 0 && (r.right > window.innerWidth + 1 || r.left < -1);
                })
                .map((el) => el.className || el.tagName)
                .slice(0, 3),
            );
            if (over.length) problems.push(`${lang}/${theme}/${width}/${tab}: ${over.join(', ')}`);
            await page.screenshot({ path: join(artifactsDir, `history-${tab}-${lang}-${theme}-${width}.png`), fullPage: true });
          }
        }
      }
    }
    assert.deepEqual(problems, []);
  } finally {
    await veldo.stop();
  }
});
