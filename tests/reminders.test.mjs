// Reminders: the notification rules card keeps its switches and quiet hours across a
// reload, and the page's start-up digest notifies through the host, recording what it
// sent only when the notification went out.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { artifactsDir, firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

async function openSettings(page, t) {
  await page.locator('.side-menu').getByRole('button', { name: t('menu.settings') }).first().click();
  await page.locator('#settings-tab-general[aria-selected="true"]').waitFor();
}

function rulesCard(page, t) {
  return page.locator('section.settings-card', { has: page.getByRole('heading', { name: t('settings.ntfTitle') }) });
}

async function until(check, what) {
  for (let i = 0; i < 50; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

test('the notification rules and the reminder switch are saved at once and kept across a reload', async () => {
  const veldo = await startVeldo();
  const { context, page, t, api } = await firstRun(browser, veldo, { lang: 'en' });
  try {
    await openSettings(page, t);
    const card = rulesCard(page, t);
    await card.getByRole('checkbox', { name: t('settings.ntfBirth') }).uncheck();
    await card.getByLabel(t('settings.ntfQuietFrom')).fill('22:00');
    await card.getByLabel(t('settings.ntfQuietTo')).fill('07:00');
    await page.getByRole('checkbox', { name: t('settings.remindOn') }).uncheck();
    await until(async () => {
      const r = (await api('reminders.rules')).rules;
      return r.birth === false && r.quietFrom === '22:00' && r.quietTo === '07:00';
    }, 'the rules to be saved');

    await page.reload();
    await openSettings(page, t);
    const again = rulesCard(page, t);
    assert.equal(await again.getByRole('checkbox', { name: t('settings.ntfBirth') }).isChecked(), false);
    assert.equal(await again.getByRole('checkbox', { name: t('settings.ntfSettle') }).isChecked(), true);
    assert.equal(await again.getByLabel(t('settings.ntfQuietFrom')).inputValue(), '22:00');
    assert.equal(await again.getByLabel(t('settings.ntfQuietTo')).inputValue(), '07:00');
    assert.equal(await page.getByRole('checkbox', { name: t('settings.remindOn') }).isChecked(), false);
  } finally {
    await context.close();
    await veldo.stop();
  }
});

test('the start-up digest notifies and records the reminders only once the notification was shown', async () => {
  const veldo = await startVeldo();
  const { context, page, api } = await firstRun(browser, veldo, { lang: 'en' });
  try {
    const today = (await api('i18n.today')).text;
    assert.equal((await api('accounting.setReminder', { name: 'Ali', due: today, days: 0 })).ok, true);
    const key = `st:Ali:${(await api('i18n.today')).today}`;

    // A browser page without notification permission: asked, not sent, nothing recorded.
    const asked = page.waitForResponse((r) => r.url().endsWith('/api/reminders.digest'));
    await page.reload();
    const digest = await (await asked).json();
    assert.deepEqual(digest.keys, [key]);
    assert.equal(digest.body, 'Settlements due: Ali');
    await page.waitForTimeout(500);
    assert.deepEqual((await api('reminders.digest')).keys, [key]);

    // Where notifications are allowed the page shows one and records its keys.
    await context.addInitScript(() => {
      window.__notes = [];
      window.Notification = class {
        static permission = 'granted';
        static requestPermission = async () => 'granted';
        constructor(title, options) {
          window.__notes.push([title, options?.body]);
        }
      };
    });
    const marked = page.waitForResponse((r) => r.url().endsWith('/api/reminders.markSent'));
    await page.reload();
    assert.equal((await (await marked).json()).recorded, 1);
    assert.deepEqual(await page.evaluate(() => window.__notes), [['Veldo cheque reminder', 'Settlements due: Ali']]);
    assert.equal((await api('reminders.digest')).count, 0);

    // A key from outside the pending list is not recorded; the second start sends nothing.
    assert.equal((await api('reminders.markSent', { keys: ['st:Other:1'] })).recorded, 0);
    await page.reload();
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.__notes.length), 0);
  } finally {
    await context.close();
    await veldo.stop();
  }
});
