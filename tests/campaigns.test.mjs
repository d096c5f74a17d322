// The stamp card and the coupons of the loyalty club, in Persian: a coupon created with a
// typed code is listed normalised, closed and reopened; a new customer is stamped up to a
// small goal, rewarded (the message is copied) and stamped again, then reset.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo, text, GUARD_MS } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

test('coupons close and reopen; a stamp card fills, is rewarded and reset', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page } = await firstRun(browser, veldo, { permissions: ['clipboard-read', 'clipboard-write'] });
    await page.locator('.side-menu').getByRole('button', { name: t('menu.accounting') }).first().click();
    await page.getByRole('tab', { name: t('accounting.tabsPersons') }).first().click();
    await page.locator('[data-subviews="parties"]').getByRole('tab', { name: t('accounting.tabsClub') }).click();

    // --- Coupons -----------------------------------------------------------------------
    const coupons = page.locator('[data-card="coupons"]');
    await coupons.getByText(t('crm.cpNone')).waitFor();
    const form = coupons.locator('form[data-form="coupon"]');
    await form.getByPlaceholder(t('crm.cpFormCode')).fill('  summer  sale ');
    await form.getByPlaceholder(t('crm.cpValuePct')).fill('۱۵');
    await form.getByPlaceholder(t('crm.cpCap')).fill('5000');
    await form.getByRole('button', { name: t('crm.cpAdd') }).click();
    await page.getByText(t('crm.cpSaved')).first().waitFor();

    const row = coupons.locator('[data-coupon="SUMMER-SALE"]');
    await row.getByText(t('crm.cpActive'), { exact: true }).waitFor();
    assert.match(await row.innerText(), /۱۵٪/);
    assert.match(await row.innerText(), /۵٬۰۰۰/);
    assert.equal(await form.getByPlaceholder(t('crm.cpFormCode')).inputValue(), '', 'the form is cleared');

    await row.getByRole('button', { name: t('crm.cpCloseBtn') }).click();
    await row.getByText(t('crm.cpClosed'), { exact: true }).waitFor();
    await page.waitForTimeout(GUARD_MS);
    await row.getByRole('button', { name: t('crm.cpOpenBtn') }).click();
    await row.getByText(t('crm.cpActive'), { exact: true }).waitFor();

    // A duplicate typed otherwise is refused with its message and nothing is added.
    await form.getByPlaceholder(t('crm.cpFormCode')).fill('SUMMER SALE');
    await form.getByRole('radio', { name: t('crm.cpKindAmount') }).check();
    await form.getByPlaceholder(t('crm.cpValueAmt')).fill('1000');
    await page.waitForTimeout(GUARD_MS);
    await form.getByRole('button', { name: t('crm.cpAdd') }).click();
    await page.getByText(t('crm.cpDup')).first().waitFor();
    assert.equal(await coupons.locator('[data-coupon]').count(), 1);

    // --- Stamp card --------------------------------------------------------------------
    const add = page.locator('form[data-form="add-person"]');
    await add.getByPlaceholder(t('accounting.namePh')).fill('سارا');
    await add.getByPlaceholder(t('accounting.phonePh')).fill('09120000000');
    await add.getByRole('button', { name: t('accounting.addPersonT') }).click();

    const stamps = page.locator('[data-card="stamps"]');
    const sara = stamps.locator('[data-stamp="سارا"]');
    await sara.waitFor();
    const goal = stamps.locator('form[data-form="stamp-goal"]');
    await goal.getByRole('textbox').fill('2');
    await goal.getByRole('button', { name: t('common.save') }).click();
    await stamps.locator('[data-goal="2"]').waitFor();
    assert.equal(await sara.locator('.stamp-dot').count(), 2);

    const stampBtn = sara.getByRole('button', { name: t('crm.stampAdd'), exact: true });
    await stampBtn.click();
    await stamps.locator('[data-stamp="سارا"][data-count="1"]').waitFor();
    await page.waitForTimeout(GUARD_MS);
    await stampBtn.click();
    await sara.getByText(t('crm.stampFull')).waitFor();
    assert.equal(await sara.locator('.stamp-dot-on').count(), 2);
    assert.ok(await stampBtn.isDisabled(), 'a full card takes no more stamps');
    assert.equal(await sara.getByRole('button', { name: t('crm.stampReset') }).count(), 0);

    // In a desktop browser the reward message is copied, not opened; then the card restarts.
    await sara.getByRole('button', { name: t('crm.stampReward') }).click();
    await page.getByText(t('crm.stampRewardMsg')).first().waitFor();
    await stamps.locator('[data-stamp="سارا"][data-count="0"]').waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, t('crm.stampMsg').replace('{n}', 'سارا'));

    await page.waitForTimeout(GUARD_MS);
    await stampBtn.click();
    await stamps.locator('[data-stamp="سارا"][data-count="1"]').waitFor();
    await sara.getByRole('button', { name: t('crm.stampReset') }).click();
    await page.getByText(t('crm.stampResetConfirm')).waitFor();
    await page.getByRole('button', { name: t('common.yes'), exact: true }).click();
    await page.getByText(t('crm.stampResetMsg')).first().waitFor();
    await stamps.locator('[data-stamp="سارا"][data-count="0"]').waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});
