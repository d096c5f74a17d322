// Cheques and instalment plans in Persian as a shop owner uses them: a received cheque
// near its due date raises the shell's banner, whose button opens the Cheques tab;
// clearing it into the cashbox raises the cashbox. An instalment sale in three parts
// (ledger mode) lists its instalments; collecting one marks it collected and raises the
// cashbox again.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { GUARD_MS, firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

test('a cleared cheque and a collected instalment reach the cashbox', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, api } = await firstRun(browser, veldo);
    const { today } = await api('i18n.today');
    const menu = page.locator('.side-menu');
    const cashbox = page.locator('[data-account="صندوق"]');
    const toAccounts = async () => {
      await menu.getByRole('button', { name: t('menu.accounting') }).first().click();
      await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    };

    await menu.getByRole('button', { name: t('menu.accounting') }).first().click();
    await page.getByRole('tab', { name: t('accounting.tabsCheques') }).click();
    await page.getByText(t('accounting.chEmptyTitle')).waitFor();

    // A received cheque due today: within its 3 reminder days from the start.
    const form = page.locator('form[data-form="cheque"]');
    assert.equal(await form.getByPlaceholder(t('accounting.chRemindPh')).inputValue(), '۳');
    await form.getByPlaceholder(t('accounting.namePh')).fill('سارا');
    await form.getByPlaceholder(t('accounting.amountPh')).fill('500');
    await form.getByPlaceholder(t('accounting.chDuePh')).fill(today);
    await form.getByPlaceholder(t('accounting.chBankPh')).fill('ملت');
    await form.getByRole('button', { name: t('accounting.chSubmit') }).click();
    await page.getByText(t('accounting.chOk')).first().waitFor();
    const row = page.locator('[data-section="cheques"] [data-status="pending"]');
    await row.locator('[data-status-text]', { hasText: t('accounting.chPending') }).waitFor();
    const shown = await row.innerText();
    assert.match(shown, /۵۰۰/);
    assert.match(shown, new RegExp(`${t('home.received')}[\\s\\S]*سارا[\\s\\S]*ملت`));
    assert.match(shown, new RegExp(`\\(${t('accounting.chRemind')} ۳ ${t('accounting.chDaysBefore')}\\)`));
    assert.equal(await form.getByPlaceholder(t('accounting.amountPh')).inputValue(), '');

    // Outside Accounting the banner counts it; its button comes back to the Cheques tab.
    await menu.getByRole('button', { name: t('menu.home') }).first().click();
    const banner = page.locator('.cheque-banner');
    await banner.getByText(`۱ ${t('app.chequeBanner')}`).waitFor();
    await banner.getByRole('button', { name: t('app.lowView') }).click();
    await page.getByRole('tab', { name: t('accounting.tabsCheques'), selected: true }).waitFor();
    assert.equal(await banner.count(), 0);

    // Cleared into the first account (the cashbox) after the confirm.
    await row.getByRole('button', { name: t('accounting.chClear') }).click();
    await page.getByText(t('accounting.chConfirmDone')).waitFor();
    await page.getByRole('button', { name: t('common.yes'), exact: true }).click();
    await page.getByText(t('accounting.chSettled')).first().waitFor();
    const cleared = page.locator('[data-section="cheques"] [data-status="done"]');
    await cleared.getByText(t('accounting.chDone'), { exact: true }).waitFor();
    assert.match(await cleared.innerText(), new RegExp(`${t('accounting.chVia')} صندوق`));
    // A cleared cheque offers neither settling nor deleting.
    assert.equal(await cleared.getByRole('button').count(), 0);
    // A pending cheque is deleted after the confirm that names its amount and party
    // (registered after the repeated-press pause of the form).
    await page.waitForTimeout(GUARD_MS);
    await form.getByPlaceholder(t('accounting.namePh')).fill('پخش البرز');
    await form.getByPlaceholder(t('accounting.amountPh')).fill('200');
    await form.getByPlaceholder(t('accounting.chDuePh')).fill(today);
    await form.getByRole('button', { name: t('accounting.chSubmit') }).click();
    await row.waitFor();
    await row.getByRole('button', { name: t('accounting.chDelete') }).click();
    await page.getByText(t('accounting.chDeleteConfirm').replace('{a}', '۲۰۰ €').replace('{n}', 'پخش البرز')).waitFor();
    await page.getByRole('button', { name: t('accounting.chDeleteYes'), exact: true }).click();
    await page.getByText(t('accounting.chDeleted')).first().waitFor();
    await row.waitFor({ state: 'detached' });

    await toAccounts();
    await cashbox.getByText('۵۰۰').first().waitFor();

    // An instalment sale of 900 in three parts, collected by hand.
    await page.getByRole('tab', { name: t('accounting.tabsInstalls') }).click();
    await page.getByText(t('accounting.insEmpty')).waitFor();
    const plan = page.locator('form[data-form="plan"]');
    assert.equal(await plan.getByPlaceholder(t('accounting.insIntervalPh')).inputValue(), '۳۰');
    await plan.getByPlaceholder(t('accounting.namePh')).fill('رضا');
    await plan.getByPlaceholder(t('accounting.insTotalPh')).fill('900');
    await plan.getByPlaceholder(t('accounting.insCountPh')).fill('3');
    await plan.getByPlaceholder(t('accounting.insStartPh')).fill(today);
    await plan.getByRole('button', { name: t('accounting.insSubmit') }).click();
    await page.getByText(t('accounting.insOk')).first().waitFor();
    const shownPlan = page.locator('[data-plan][data-person="رضا"]');
    await shownPlan.locator('[data-install]').nth(2).waitFor();
    assert.equal(await shownPlan.locator('[data-install]').count(), 3);
    assert.match(await shownPlan.innerText(), /۹۰۰/);
    assert.match(await shownPlan.innerText(), new RegExp(`${t('accounting.insPer')} ۳۰۰ × ۳`));
    // The cleared fields and the kept ones.
    assert.equal(await plan.getByPlaceholder(t('accounting.namePh')).inputValue(), '');
    assert.equal(await plan.getByPlaceholder(t('accounting.insCountPh')).inputValue(), '');
    assert.equal(await plan.getByPlaceholder(t('accounting.insIntervalPh')).inputValue(), '۳۰');

    const first = shownPlan.locator('[data-install="1"]');
    await first.getByRole('button', { name: t('accounting.insSettle') }).click();
    await page.getByText(t('accounting.insSettleConfirm')).waitFor();
    await page.getByRole('button', { name: t('common.yes'), exact: true }).click();
    await page.getByText(t('accounting.insSettleOk')).first().waitFor();
    await first.getByText(t('accounting.insDone'), { exact: true }).waitFor();
    assert.equal(await first.getByRole('button').count(), 0);
    assert.equal(await shownPlan.getByRole('button', { name: t('accounting.insSettle') }).count(), 2);

    await page.getByRole('tab', { name: t('accounting.tabsAccounts') }).click();
    await cashbox.getByText('۸۰۰').first().waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});
