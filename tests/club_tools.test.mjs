// The duplicate customers card of the loyalty club, in Persian: two customers whose phones
// are written differently are offered as a pair; merging them adds their balances under
// the base record's name, and the toast's undo brings both records back.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo, text, GUARD_MS } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);

test('two records of one customer are merged with their balances, and undo brings both back', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, api } = await firstRun(browser, veldo);
    await page.locator('.side-menu').getByRole('button', { name: t('menu.accounting') }).first().click();
    await page.getByRole('tab', { name: t('accounting.tabsPersons') }).first().click();
    await page.locator('[data-subviews="parties"]').getByRole('tab', { name: t('accounting.tabsClub') }).click();

    const duplicates = page.locator('[data-card="duplicates"]');
    await duplicates.getByText(t('merge.empty')).waitFor();

    // The same phone written two ways, under two names.
    const add = page.locator('form[data-form="add-person"]');
    for (const [name, phone] of [['رضا', '0912 111-2233'], ['رضا احمدی', '۰۹۱۲۱۱۱۲۲۳۳']]) {
      await add.getByPlaceholder(t('accounting.namePh')).fill(name);
      await add.getByPlaceholder(t('accounting.phonePh')).fill(phone);
      await add.getByRole('button', { name: t('accounting.addPersonT') }).click();
      await page.getByText(t('accounting.addPersonOk')).first().waitFor();
      await page.waitForTimeout(GUARD_MS);
    }
    // He owes 300 under one record and has 100 of credit under the other.
    const owed = await api('accounting.debt', { person: 'رضا', kind: 'receivable', amount: 300, date: '1403/01/15' });
    assert.ok(owed.ok, JSON.stringify(owed));
    assert.ok((await api('accounting.debt', { person: 'رضا احمدی', kind: 'payable', amount: 100, date: '1403/01/15' })).ok);

    const pair = duplicates.locator('[data-pair="رضا≈رضا احمدی"]');
    await pair.getByText(t('merge.reasonPhone'), { exact: true }).waitFor();
    await pair.getByRole('button', { name: t('merge.mergeBtn') }).click();
    const form = pair.locator('form[data-form="merge"]');
    // The second record is the base: its name is the final one.
    assert.equal(await form.getByPlaceholder(t('merge.finalName')).inputValue(), 'رضا احمدی');
    await form.locator('[data-sum]', { hasText: '۲۰۰' }).waitFor();

    await form.getByRole('button', { name: t('common.save') }).click();
    await page.getByText(t('merge.confirm').replace('{a}', 'رضا').replace('{b}', 'رضا احمدی').replace('{f}', 'رضا احمدی')).waitFor();
    await page.getByRole('button', { name: t('common.yes'), exact: true }).click();
    const toast = page.locator('.toast', { hasText: t('merge.done') });
    await toast.waitFor();
    await duplicates.getByText(t('merge.empty')).waitFor();

    const persons = async () => Object.fromEntries((await api('accounting.parties')).persons.map((p) => [p.name, p.balance]));
    assert.deepEqual(await persons(), { 'رضا احمدی': 200 });

    await toast.getByRole('button', { name: t('undo.undoBtn'), exact: true }).click();
    await pair.waitFor();
    assert.deepEqual(await persons(), { 'رضا': 300, 'رضا احمدی': -100 });
    await context.close();
  } finally {
    await veldo.stop();
  }
});
