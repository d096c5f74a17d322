// The Inventory page in Persian as a new user meets it: the road of one sale from the
// product's definition to the undo of the sale, the F2 / F3 keys, and the product drawer
// from both lists. What the page shows is compared with what the core stored.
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

const t = (key) => text('fa', key);

const menu = (page, key) => page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();

// Picks the option of a product choice whose label holds the name, once it is offered.
async function pick(page, selectId, name) {
  const option = page.locator(`#${selectId} option`, { hasText: name });
  await option.waitFor({ state: 'attached' });
  await page.selectOption(`#${selectId}`, await option.getAttribute('value'));
}

const fieldValue = (form, field) => form.locator(`[data-field="${field}"]`).first();

async function waitValue(locator, value) {
  await locator.page().waitForFunction(([el, v]) => el.value === v, [await locator.elementHandle(), value]);
}

// What the core holds about the road's three figures.
async function figures(api, productId) {
  const stock = (await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === productId);
  const cashbox = (await api('accounting.accounts')).accounts[0];
  const customer = (await api('accounting.parties')).persons.find((p) => p.name === 'مریم');
  const supplier = (await api('accounting.parties')).persons.find((p) => p.name === 'گلستان');
  return { stockText: stock?.stockText ?? null, cash: cashbox.balance, customer: customer?.balance ?? 0, supplier: supplier?.balance ?? 0 };
}

test('in Persian: one sale from the product to the undo of the sale', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo);
    // The coupon of the sale, made on the loyalty club screen: 5 % of the amount, at most 50.
    await menu(page, 'menu.accounting');
    await page.locator('[data-subviews="parties"]').getByRole('tab', { name: t('accounting.tabsClub'), exact: true }).click();
    const coupons = page.locator('form[data-form="coupon"]');
    await coupons.getByPlaceholder(t('crm.cpFormCode')).fill('OFF5');
    await coupons.getByPlaceholder(t('crm.cpValuePct')).fill('5');
    await coupons.getByPlaceholder(t('crm.cpCap')).fill('50');
    await coupons.getByRole('button', { name: t('crm.cpAdd'), exact: true }).click();
    await page.locator('[data-coupon="OFF5"]').waitFor();

    // Define the product on the Products page.
    await menu(page, 'menu.products');
    await page.getByPlaceholder(t('products.namePh')).first().fill('برنج');
    await page.getByPlaceholder(t('products.unitPh')).first().fill('کیلوگرم');
    await page.getByPlaceholder(t('products.sellerPh')).first().fill('گلستان');
    await page.getByPlaceholder(t('products.typePh')).first().fill('خوراکی');
    await page.getByPlaceholder(t('products.sellPh')).first().fill('20');
    await page.getByPlaceholder(t('products.buyPh')).first().fill('10');
    await page.getByRole('button', { name: t('products.submit'), exact: true }).click();
    await page.getByText(t('products.created'), { exact: true }).first().waitFor();

    // Stock in 10 from the supplier: the amount (10 × 10) and the supplier are suggested;
    // 60 paid in cash, 40 on credit.
    await menu(page, 'menu.inventory');
    await page.getByText(t('hints.inventory')).waitFor();
    const entry = page.locator('form[data-form="in"]');
    // The money placeholders name the currency chosen at the first run.
    await entry.getByPlaceholder(`${t('inventory.amountInPh')} (یورو)`, { exact: true }).waitFor();
    await pick(page, 'inv-in-product', 'برنج');
    const productId = await page.locator('#inv-in-product').inputValue();
    await fieldValue(entry, 'qty').fill('10');
    await waitValue(fieldValue(entry, 'amount'), '۱۰۰');
    await waitValue(fieldValue(entry, 'person'), 'گلستان');
    await fieldValue(entry, 'cash').fill('60');
    await entry.getByRole('button', { name: t('inventory.submitEntry'), exact: true }).click();
    await page.locator('.toast', { hasText: t('inventory.entryOk') }).first().waitFor();
    await waitValue(fieldValue(entry, 'qty'), '');
    const afterEntry = await figures(api, productId);
    assert.equal(afterEntry.cash, -60);
    assert.equal(afterEntry.supplier, -40);

    // Sell 4 to a new customer: 100 typed by hand, 10 % off, the coupon (5), 9 % tax:
    // 85 net, 92.65 payable, 50 of it in cash.
    const exit = page.locator('form[data-form="out"]');
    await pick(page, 'inv-out-product', 'برنج');
    await fieldValue(exit, 'amount').fill('100');
    await fieldValue(exit, 'qty').fill('4');
    await fieldValue(exit, 'discountPct').fill('10');
    await fieldValue(exit, 'coupon').fill('OFF5');
    await fieldValue(exit, 'taxPct').fill('9');
    await fieldValue(exit, 'person').fill('مریم');
    await fieldValue(exit, 'cash').fill('50');
    // The amount typed by hand stays after the quantity's quote.
    await exit.locator('[data-preview]', { hasText: '۹۲٫۶۵' }).waitFor();
    assert.equal(await fieldValue(exit, 'amount').inputValue(), '۱۰۰');
    const sold = page.waitForResponse((r) => r.url().endsWith('/api/inventory.sell'));
    await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
    const reply = await (await sold).json();
    assert.equal(reply.ok, true, reply.error);
    assert.match(reply.invoiceNo, /^\d{4}-\d{6}-[0-9A-Z]{2}$/);
    const toast = page.locator('.toast', { hasText: t('inventory.exitOk') }).first();
    await toast.waitFor();
    await waitValue(fieldValue(exit, 'amount'), '');
    await page.screenshot({ path: join(artifactsDir, 'inventory-fa-1280x900.png'), fullPage: true });

    const afterSale = await figures(api, productId);
    assert.match(afterSale.stockText, /۶/);
    assert.equal(afterSale.cash, -10);
    assert.equal(afterSale.customer, 42.65);
    assert.equal(afterSale.supplier, -40);
    const drawer = await api('inventory.drawer', { productId });
    assert.deepEqual(drawer.latest.map((r) => r.kind), ['out', 'in']);

    // The customer's balance on the Accounting page, while the toast still offers undo.
    await menu(page, 'menu.accounting');
    await page.locator('[data-person="مریم"] [data-balance]', { hasText: '۴۲٫۶۵' }).waitFor();

    await toast.getByRole('button', { name: t('undo.undoBtn'), exact: true }).click();
    await page.locator('[data-person="مریم"] [data-balance]', { hasText: '۴۲٫۶۵' }).waitFor({ state: 'detached' });
    const undone = await figures(api, productId);
    assert.deepEqual(undone, { ...afterEntry });
    assert.deepEqual((await api('inventory.drawer', { productId })).latest.map((r) => r.kind), ['in']);

    // The page shows the restored stock too.
    await menu(page, 'menu.inventory');
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    await page.locator(`.inv-stock-row[data-id="${productId}"]`, { hasText: afterEntry.stockText }).waitFor();
  } finally {
    await veldo.stop();
  }
});

test('F2 and F3 focus the product choices; the drawer opens from both lists and closes', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo);
    const created = await api('products.create', { name: 'چای', unit: 'بسته', seller: '', type: 'نوشیدنی', sellPrice: '90', buyPrice: '70' });
    assert.equal(created.ok, true, created.error);
    const { today } = await api('i18n.today');
    const entered = await api('inventory.entry', { productId: created.id, qty: '3', unit: 'main', jalaliDate: today, description: 'اولین بار' });
    assert.equal(entered.ok, true, entered.error);

    // The keys count only outside text fields.
    const focused = (id) => page.waitForFunction((want) => document.activeElement?.id === want, id);
    const leaveFields = () => page.evaluate(() => document.activeElement?.blur());
    await leaveFields();
    await page.keyboard.press('F2');
    await focused('inv-in-product');
    await menu(page, 'menu.products');
    await leaveFields();
    await page.keyboard.press('F3');
    await focused('inv-out-product');

    // From the stock list: a click on the row, Escape closes.
    const panel = page.locator('.inv-drawer');
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    await page.locator(`.inv-stock-row[data-id="${created.id}"]`).click();
    await panel.getByText('چای', { exact: true }).waitFor();
    await panel.getByText(t('drawer.priceHistory')).waitFor();
    await panel.getByText('اولین بار').waitFor();
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });

    // From the products list: a click on the name, a click outside the panel closes.
    await menu(page, 'menu.products');
    await page.locator(`.product-row[data-id="${created.id}"] .product-name`).click();
    await panel.getByText(t('drawer.lastTxns')).waitFor();
    const box = await panel.boundingBox();
    const width = page.viewportSize().width;
    assert.ok(box.width <= 400 && box.width <= width * 0.92);
    const outsideX = box.x > width / 2 ? 20 : width - 20;
    await page.mouse.click(outsideX, 450);
    await panel.waitFor({ state: 'detached' });
  } finally {
    await veldo.stop();
  }
});

test('by the sub-unit: 1500 grams come in as 2 kilograms, 300 grams are refused; a dearer entry offers the new buy price; the customer picker', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api } = await firstRun(browser, veldo);
    const created = await api('products.create', { name: 'قند', unit: 'کیلوگرم', subUnit: 'گرم', subFactor: '1000', seller: 'گلستان', type: 'خوراکی', sellPrice: '15', buyPrice: '10' });
    assert.equal(created.ok, true, created.error);
    await menu(page, 'menu.inventory');

    // 1500 grams are 2 kilograms: 20 is suggested; 21 typed is 10.5 a kilogram, 5 % up.
    const entry = page.locator('form[data-form="in"]');
    await pick(page, 'inv-in-product', 'قند');
    await entry.locator('select.inv-unit').selectOption('sub');
    await fieldValue(entry, 'qty').fill('1500');
    await waitValue(fieldValue(entry, 'amount'), '۲۰');
    await fieldValue(entry, 'amount').fill('21');
    await fieldValue(entry, 'cash').fill('11');
    await entry.getByRole('button', { name: t('inventory.submitEntry'), exact: true }).click();
    const notice = entry.locator('.inv-drift');
    await notice.getByText(t('inventory.buyChanged'), { exact: false }).waitFor();
    assert.match(await notice.innerText(), /\+۵٪/);
    await notice.getByRole('button', { name: t('inventory.buyUpdate'), exact: true }).click();
    await page.locator('.toast', { hasText: t('inventory.buyUpdated') }).first().waitFor();
    await notice.waitFor({ state: 'detached' });
    assert.equal(Number((await api('products.get', { id: created.id })).product.buyPrice), 10.5);
    const row = (await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === created.id);
    assert.match(row.stockText, /^۲/);

    // 300 grams round to no kilogram: the dispatch is refused and the form keeps its values.
    const exit = page.locator('form[data-form="out"]');
    await pick(page, 'inv-out-product', 'قند');
    await exit.locator('select.inv-unit').selectOption('sub');
    await fieldValue(exit, 'qty').fill('300');
    // The customer picker: the supplier, owed 10 by the entry, is customer 100.
    await fieldValue(exit, 'custNo').fill('۱۰۰');
    await waitValue(fieldValue(exit, 'person'), 'گلستان');
    await exit.locator('[data-picked]', { hasText: '#۱۰۰ — گلستان' }).waitFor();
    await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
    await page.locator('.toast', { hasText: t('errors.badQty') }).first().waitFor();
    assert.equal(await fieldValue(exit, 'qty').inputValue(), '۳۰۰');
    assert.equal(await fieldValue(exit, 'person').inputValue(), 'گلستان');
    assert.match((await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === created.id).stockText, /^۲/);
  } finally {
    await veldo.stop();
  }
});

// A club customer with points: "Use points" and then a typed percent; the core values the
// points into the discount it books and the profit shown is what the sale earns. The form
// is looked at in both languages, at a phone's and a desktop's width, light and dark.
for (const lang of ['fa', 'en']) {
  test(`in ${lang}: a club customer's points are booked inside the discount`, async () => {
    const veldo = await startVeldo();
    try {
      const { page, api, t: tl } = await firstRun(browser, veldo, { lang });
      const product = await api('products.create', { name: 'Tea', unit: 'box', seller: '', type: 'Drink', sellPrice: '20000', buyPrice: '10000' });
      assert.equal(product.ok, true, product.error);
      const { today } = await api('i18n.today');
      assert.equal((await api('inventory.entry', { productId: product.id, qty: '50', jalaliDate: today })).ok, true);
      // A member whose earlier purchases of 600000 give 60 points, of which 20 may be used on 100000.
      assert.equal((await api('accounting.addPerson', { name: 'Maryam' })).ok, true);
      const earlier = await api('inventory.sell', { productId: product.id, qty: '30', jalaliDate: today, amount: '600000', person: 'Maryam' });
      assert.equal(earlier.ok, true, earlier.error);

      const exit = page.locator('form[data-form="out"]');
      const fill = async () => {
        await pick(page, 'inv-out-product', 'Tea');
        // The amount first: typed by hand, no suggestion replaces it.
        await fieldValue(exit, 'amount').fill('100000');
        await fieldValue(exit, 'qty').fill('5');
        await fieldValue(exit, 'person').fill('Maryam');
        await exit.locator('[data-action="redeem"]').click();
        await exit.locator('[data-action="redeem"][aria-pressed="true"]').waitFor();
      };
      const digits = (s) => (lang === 'fa' ? s.replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]) : s);
      for (const theme of ['light', 'dark']) {
        assert.equal((await api('settings.update', { theme, themeAuto: false })).ok, true);
        for (const width of [390, 1280]) {
          // Opened from the desktop's side menu, then looked at in the width.
          await page.setViewportSize({ width: 1280, height: 900 });
          await page.reload();
          await page.waitForFunction((th) => document.documentElement.dataset.theme === th, theme);
          await page.locator('.side-menu').getByRole('button', { name: tl('menu.inventory') }).first().click();
          await page.setViewportSize({ width, height: 900 });
          await fill();
          // 20 points are worth 20000; with 10 % typed after them both are booked.
          await fieldValue(exit, 'discountPct').fill('10');
          await exit.locator('[data-preview]', { hasText: digits('70,000').replace(',', lang === 'fa' ? '٬' : ',') }).waitFor();
          // payable 70000 less the cost of 5 × 10000 (compact: "20K" / "۲۰ هزار"), not 50000 at full price.
          await exit.locator('[data-badge="profit"]', { hasText: digits('20') }).waitFor();
          assert.doesNotMatch(await exit.locator('[data-badge="profit"]').innerText(), new RegExp(digits('50')));
          await exit.locator('[data-badge="tier"]').waitFor();
          await exit.screenshot({ path: join(artifactsDir, `sale-points-${lang}-${theme}-${width}.png`) });
          // The badges in the middle of the screen, clear of the phone's bottom bar.
          await exit.locator('[data-action="redeem"]').evaluate((el) => el.scrollIntoView({ block: 'center' }));
          await page.screenshot({ path: join(artifactsDir, `sale-points-${lang}-${theme}-${width}-view.png`) });
        }
      }
      // The discount field left empty: the sale still books the points' value with the 10 %.
      const sold = page.waitForResponse((r) => r.url().endsWith('/api/inventory.sell'));
      await exit.getByRole('button', { name: tl('inventory.submitExit'), exact: true }).click();
      const reply = await (await sold).json();
      assert.equal(reply.ok, true, reply.error);
      const drawer = await api('inventory.drawer', { productId: product.id });
      assert.ok(drawer.ok);
      const parties = await api('accounting.parties');
      const maryam = parties.persons.find((p) => p.name === 'Maryam');
      const cashbox = (await api('accounting.accounts')).accounts[0];
      assert.equal(cashbox.balance, 600000 + 70000);
      assert.equal(maryam.balance, 0);
      const info = await api('inventory.saleInfo', { person: 'Maryam', amount: '100000' });
      // 670000 bought: 67 points, 20 used.
      assert.equal(info.points, 47);

      // A seller sells to club members too: tier, points and the offers, but no profit and
      // no account balances.
      assert.equal((await api('locks.enterSeller')).ok, true);
      await page.setViewportSize({ width: 1280, height: 900 });
      await page.reload();
      await page.locator('.side-menu').getByRole('button', { name: tl('menu.inventory') }).first().click();
      await fill();
      await exit.locator('[data-preview]', { hasText: digits('80,000').replace(',', lang === 'fa' ? '٬' : ',') }).waitFor();
      assert.equal(await exit.locator('[data-badge="profit"]').count(), 0);
      const account = exit.locator(`select[aria-label="${tl('inventory.accountPh')}"] option:not([value=""])`);
      assert.deepEqual(await account.allInnerTexts(), [tl('accounting.cashboxName')]);
      await exit.screenshot({ path: join(artifactsDir, `sale-points-${lang}-seller-1280.png`) });
    } finally {
      await veldo.stop();
    }
  });
}
