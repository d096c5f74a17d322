// The Accounting page in Persian as a shop owner uses it: a second account, a new party,
// a manual debt and a settlement split over two accounts; then the party's balance, the
// debtors report and the accounts tab show the same figures.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

test('a party, a manual debt and a split settlement agree in every view', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page } = await firstRun(browser, veldo);
    const today = (await (await context.request.post(`${veldo.origin}/api/i18n.today`, { data: {} })).json()).today;
    await page.locator('.side-menu').getByRole('button', { name: t('menu.accounting') }).first().click();

    // A second account for the split.
    await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    const newAccount = page.locator('form[data-form="new-account"]');
    await newAccount.getByPlaceholder(t('accounting.acctNamePh')).fill('کارت');
    await newAccount.getByRole('button', { name: t('accounting.acctCreate') }).click();
    await page.locator('[data-account="کارت"]').waitFor();

    await page.getByRole('tab', { name: t('accounting.tabsPersons') }).click();
    const add = page.locator('form[data-form="add-person"]');
    await add.getByPlaceholder(t('accounting.namePh')).fill('سارا');
    await add.getByPlaceholder(t('accounting.phonePh')).fill('۰۹۱۲۰۰۰۰۰۰۰');
    await add.getByRole('button', { name: t('accounting.addPersonT') }).click();
    await add.getByText(`${t('accounting.addPersonOk')} ۱۰۰`).waitFor();

    const debt = page.locator('form[data-form="debt"]');
    await debt.getByPlaceholder(t('accounting.namePh')).fill('سارا');
    await debt.getByPlaceholder(t('accounting.amountPh')).fill('1000');
    // Dated in the month before, so that the receipt of today takes from it.
    const [y, m] = today.split('/').map(Number);
    const earlier = m === 1 ? `${y - 1}/12/01` : `${y}/${String(m - 1).padStart(2, '0')}/01`;
    await debt.getByPlaceholder(t('accounting.datePh')).fill(earlier);
    await debt.getByRole('button', { name: t('accounting.debtSubmit') }).click();
    await page.getByText(t('accounting.debtOk')).first().waitFor();
    await page.locator('[data-person="سارا"] [data-balance]', { hasText: '۱٬۰۰۰' }).waitFor();

    const settle = page.locator('form[data-form="settle"]');
    await settle.getByPlaceholder(t('accounting.namePh')).fill('سارا');
    await settle.getByPlaceholder(t('accounting.amountPh')).fill('600');
    await settle.getByPlaceholder(t('accounting.datePh')).fill(today);
    await settle.getByLabel(t('accounting.settleSplit')).check();
    const second = settle.getByLabel(t('accounting.splitSecond'));
    const cardId = await second.locator('option', { hasText: 'کارت' }).getAttribute('value');
    await second.selectOption(cardId);
    await settle.getByPlaceholder(t('accounting.splitAmount')).fill('200');
    await settle.getByRole('button', { name: t('accounting.submitSettle') }).click();
    await page.getByText(t('accounting.receivedOk')).first().waitFor();

    // 1000 owed, 600 received: 400 left of the older lot.
    const row = page.locator('[data-debtor="سارا"]');
    await row.getByText(`${t('accounting.theyOwe')} ۴۰۰`).waitFor();
    assert.match(await row.innerText(), new RegExp(`${t('accounting.ageTitle')}: .*: ۴۰۰ €`));
    assert.doesNotMatch(await row.innerText(), /۱٬۰۰۰/);
    assert.match(await page.locator('[data-total="debtors"]').innerText(), /۴۰۰/);
    assert.equal(await page.locator('[data-section="payments"] .acc-row').count(), 2);

    // The quick contact edit of a debtor changes the note and keeps the row.
    await row.getByRole('button', { name: t('accounting.contactEdit') }).click();
    await row.locator('form[data-form="contact"]').getByPlaceholder(t('club.notePh')).fill('مشتری قدیمی');
    await row.locator('form[data-form="contact"]').getByRole('button', { name: t('accounting.save') }).click();
    await page.getByText(t('club.saved')).first().waitFor();
    await row.locator('form[data-form="contact"]').waitFor({ state: 'detached' });

    // A saved view of the list appears as a chip and goes after its question.
    const views = page.locator('form[data-form="saved-views"]');
    await views.getByPlaceholder(t('common.svNamePh')).fill('همه');
    await views.getByRole('button', { name: t('common.svSave') }).click();
    await page.getByText(t('common.svSaved')).first().waitFor();
    await views.locator('[data-view="همه"]').getByRole('button', { name: t('common.svDelete') }).click();
    await page.getByText(t('common.svDelConfirm').replace('{n}', 'همه')).waitFor();
    await page.getByRole('button', { name: t('common.yes'), exact: true }).click();
    await views.locator('[data-view="همه"]').waitFor({ state: 'detached' });

    await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    await page.locator('[data-account="صندوق"]', { hasText: '۴۰۰' }).waitFor();
    await page.locator('[data-account="کارت"]', { hasText: '۲۰۰' }).waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});
