// The loyalty club card in Persian: a sale made on the Inventory page puts its customer at
// the top with tier and points; the member edit takes six tags and refuses a seventh; the
// member card shows the member number with its QR code; a club setting moves the tier.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

const menu = (page, key) => page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();
const fieldOf = (form, field) => form.locator(`[data-field="${field}"]`).first();

test('in Persian: a customer of one sale in the club, tags, member card and a tier setting', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, api } = await firstRun(browser, veldo);
    // A product in stock, so that the sale is the only step made on the page.
    const product = await api('products.create', { name: 'چای', unit: 'بسته', type: 'خوراکی', sellPrice: 20000 });
    assert.ok(product.ok, JSON.stringify(product));
    const { today } = await api('i18n.today');
    const entry = await api('inventory.entry', { productId: product.id, qty: '10', jalaliDate: today });
    assert.ok(entry.ok, JSON.stringify(entry));

    // Sell 3 for 60000 to a new customer on the Inventory page.
    await menu(page, 'menu.inventory');
    const exit = page.locator('form[data-form="out"]');
    const option = page.locator('#inv-out-product option', { hasText: 'چای' });
    await option.waitFor({ state: 'attached' });
    await page.selectOption('#inv-out-product', await option.getAttribute('value'));
    // The amount first: typed by hand, the quantity's suggested amount never lands in it
    // while it is being filled.
    await fieldOf(exit, 'amount').fill('60000');
    await fieldOf(exit, 'qty').fill('3');
    await fieldOf(exit, 'person').fill('مریم');
    await fieldOf(exit, 'cash').fill('60000');
    await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
    await page.locator('.toast', { hasText: t('inventory.exitOk') }).first().waitFor();

    await menu(page, 'menu.accounting');
    await page.getByRole('tab', { name: t('accounting.tabsPersons') }).first().click();
    await page.locator('[data-subviews="parties"]').getByRole('tab', { name: t('accounting.tabsClub') }).click();

    // 60000 with the default settings: bronze, one point per 10000.
    const club = page.locator('[data-card="club"]');
    const row = club.locator('.club-top-row[data-name="مریم"]');
    await row.locator('.club-tier', { hasText: t('club.tierBronze') }).waitFor();
    assert.match(await row.innerText(), new RegExp(`${t('club.points')}: ۶`));
    assert.match(await row.locator('.club-total').innerText(), /۶۰٬۰۰۰/);
    assert.match(await row.innerText(), new RegExp(t('club.stageNew')));

    // Six tags are taken; a seventh is refused with its message and not added.
    await row.getByRole('button', { name: t('common.edit'), exact: true }).click();
    const edit = row.locator('form[data-form="member-edit"]');
    const tags = edit.locator('[data-part="tags"] .club-tag');
    for (const [i, tag] of ['الف', 'ب', 'پ', 'ت', 'ث', 'ج'].entries()) {
      await fieldOf(edit, 'tag').fill(tag);
      await edit.getByRole('button', { name: t('club.tagAdd'), exact: true }).click();
      await tags.nth(i).waitFor();
    }
    await fieldOf(edit, 'tag').fill('چ');
    await edit.getByRole('button', { name: t('club.tagAdd'), exact: true }).click();
    await page.locator('.toast', { hasText: t('club.tagMax') }).first().waitFor();
    assert.equal(await tags.count(), 6);

    await edit.getByPlaceholder('09…').fill('09121234567');
    await edit.getByRole('button', { name: t('common.save'), exact: true }).click();
    await page.locator('.toast', { hasText: t('club.saved') }).first().waitFor();
    await edit.waitFor({ state: 'detached' });
    await row.locator('.club-top-main .club-tag', { hasText: 'ج' }).waitFor();
    const stored = (await api('accounting.parties')).persons.find((p) => p.name === 'مریم');
    assert.deepEqual(stored.tags, ['الف', 'ب', 'پ', 'ت', 'ث', 'ج']);

    // The member card: the number, the tier and the points, with a QR code of the number.
    await row.getByRole('button', { name: t('club.cardTitle'), exact: true }).click();
    const card = row.locator('[data-part="member-card"]');
    await card.locator('svg.club-qr path').waitFor();
    const cardText = await card.innerText();
    assert.match(cardText, /#۱۰۰/);
    assert.match(cardText, new RegExp(`${t('club.tierBronze')} • ۶ ${t('club.points')}`));
    assert.match(cardText, /۶۰٬۰۰۰/);
    await card.locator('..').getByRole('button', { name: t('common.close'), exact: true }).click();
    await card.waitFor({ state: 'detached' });

    // Silver from 50000: the card recomputes the tier.
    const settings = club.locator('form[data-form="club-settings"]');
    await settings.getByLabel(t('club.cfgSilver')).fill('50000');
    await settings.getByRole('button', { name: t('common.save'), exact: true }).click();
    await page.locator('.toast', { hasText: t('club.cfgSaved') }).first().waitFor();
    await row.locator('.club-tier', { hasText: t('club.tierSilver') }).waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});
