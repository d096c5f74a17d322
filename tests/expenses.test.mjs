// The Expenses tab in English: an expense paid from the cashbox lowers its balance in the
// Accounts tab; moved onto another account with a new amount, the cashbox gets it back
// and the other account pays; deleted, the money returns.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

test('an expense moves money out of its account, follows an edit and returns on delete', async () => {
  const veldo = await startVeldo();
  try {
    const { page, t, api } = await firstRun(browser, veldo, { lang: 'en' });
    const balances = async () => {
      const r = await api('accounting.accounts');
      return Object.fromEntries(r.accounts.map((a) => [a.name, a]));
    };
    await page.locator('.side-menu').getByRole('button', { name: t('menu.accounting') }).first().click();

    await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    const newAccount = page.locator('form[data-form="new-account"]');
    await newAccount.getByPlaceholder(t('accounting.acctNamePh')).fill('Bank');
    await newAccount.getByRole('button', { name: t('accounting.acctCreate') }).click();
    await page.locator('[data-account="Bank"]').waitFor();
    const cashbox = t('accounting.cashboxName');

    // The form starts on the first account (the cashbox) and today's date.
    await page.getByRole('tab', { name: t('accounting.tabsExpenses') }).click();
    await page.locator('[data-empty="expenses"]').getByText(t('accounting.expEmptyTitle')).waitFor();
    const form = page.locator('form[data-form="new-expense"]');
    await form.getByPlaceholder(t('accounting.expTitlePh')).fill('Shop rent');
    await form.getByPlaceholder(t('accounting.amountPh')).fill('200');
    await form.getByPlaceholder(t('accounting.descPh')).fill('March');
    await form.getByRole('button', { name: t('accounting.expSubmit') }).click();
    await page.getByText(t('accounting.expOk')).first().waitFor();
    const row = page.locator('[data-expense="Shop rent"]');
    await row.getByText(cashbox).waitFor();
    await row.getByText('March').waitFor();
    assert.equal((await balances())[cashbox].balance, -200);

    await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    const cashRow = page.locator(`[data-account="${cashbox}"]`);
    await cashRow.getByText((await balances())[cashbox].balanceText).waitFor();

    // Moved onto the bank as 250: the cashbox is back at 0, the bank pays 250.
    await page.getByRole('tab', { name: t('accounting.tabsExpenses') }).click();
    await row.getByRole('button', { name: t('accounting.expEditTitle') }).click();
    const edit = row.locator('form[data-form="edit-expense"]');
    await edit.getByPlaceholder(t('accounting.amountPh')).fill('250');
    const account = edit.getByLabel(t('accounting.accountPh'));
    assert.equal(await account.locator('option').count(), 2);  // no empty choice
    await account.selectOption(await account.locator('option', { hasText: 'Bank' }).getAttribute('value'));
    await edit.getByRole('button', { name: t('accounting.save') }).click();
    await edit.waitFor({ state: 'detached' });
    await row.getByText('Bank').waitFor();
    let now = await balances();
    assert.equal(now[cashbox].balance, 0);
    assert.equal(now.Bank.balance, -250);

    // Deleted after its question: the bank gets the 250 back.
    await row.getByRole('button', { name: t('accounting.expDelete') }).click();
    await page.locator('.confirm-actions').getByRole('button', { name: t('accounting.expDelete') }).click();
    await row.waitFor({ state: 'detached' });
    await page.getByText(t('accounting.expDeleted')).first().waitFor();
    now = await balances();
    assert.equal(now.Bank.balance, 0);
  } finally {
    await veldo.stop();
  }
});
