// Long lists come a window at a time: on a generated workspace larger than one window,
// scrolling the stock list and paging the parties list reach their last rows, and the
// pages are looked at in both languages, at a phone's and a desktop's width, light and
// dark.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { startVeldo, launchBrowser, firstRun, artifactsDir } from './helpers.mjs';

const bin = process.env.VELDO_BIN ?? new URL('../build/veldo', import.meta.url).pathname;
const generator = join(dirname(bin), 'bench', 'veldo-genworkspace');

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

// A workspace of 350 products and 260 persons: more than one window of each list.
function generatedFolder() {
  const dataDir = mkdtempSync(join(tmpdir(), 'veldo-e2e-win-'));
  execFileSync(generator, ['--data-dir', dataDir, '--products', '350', '--persons', '260', '--transactions', '3000'], { stdio: 'ignore' });
  return dataDir;
}

const menu = (page, t, key) => page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();

test('scrolling the stock list and paging the parties list reach the last rows', async () => {
  const veldo = await startVeldo({ dataDir: generatedFolder() });
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'en' });

    // The stock list: the next window arrives as the end of the drawn rows comes near.
    const first = await api('inventory.stockList', {});
    assert.equal(first.ok, true, first.error);
    assert.ok(first.count > 100, `only ${first.count} products in stock`);
    assert.equal(first.rows.length, 100);
    const lastRow = (await api('inventory.stockList', { offset: first.count - 1 })).rows[0];
    await menu(page, t, 'menu.inventory');
    await page.getByRole('tab', { name: t('tabs.invStock') }).click();
    const rows = page.locator('.inv-stock-row');
    await rows.first().waitFor();
    for (let i = 0; i < 20 && (await rows.count()) < first.count; i++) {
      await rows.last().scrollIntoViewIfNeeded();
      await page.waitForTimeout(150);
    }
    assert.equal(await rows.count(), first.count);
    assert.equal(await rows.last().getAttribute('data-id'), lastRow.id);
    // A search starts again at its first window.
    await page.locator('.inv-filters input[type="search"]').fill(first.rows[0].name);
    await page.waitForFunction(() => document.querySelectorAll('.inv-stock-row').length < 100);

    // The parties list: the pager walks to the last window.
    const parties = await api('accounting.parties', {});
    assert.ok(parties.personsCount > 100);
    const lastPerson = (await api('accounting.parties', { personsOffset: parties.personsCount - 1 })).persons[0];
    await menu(page, t, 'menu.accounting');
    await page.getByRole('tab', { name: t('accounting.tabsPersons') }).first().click();
    const pager = page.locator('[data-pager="persons"]');
    const next = pager.getByRole('button', { name: t('common.pageNext') });
    await next.waitFor();
    while (await next.isEnabled()) {
      const before = await pager.innerText();
      await next.click();
      await page.waitForFunction(([sel, text]) => document.querySelector(sel)?.innerText !== text, ['[data-pager="persons"]', before]);
    }
    const section = page.locator('[data-section="persons"]');
    assert.equal(await section.locator('[data-person]').last().getAttribute('data-person'), lastPerson.name);
    assert.match(await pager.innerText(), new RegExp(`of ${parties.personsCount.toLocaleString('en')}`));
    // Back to the first window with a search.
    await section.locator('input').first().fill(lastPerson.name);
    await pager.waitFor({ state: 'detached' });
    await section.locator(`[data-person="${lastPerson.name}"]`).waitFor();
  } finally {
    await veldo.stop();
  }
});

for (const lang of ['fa', 'en']) {
  test(`in ${lang}: the windowed lists looked at in both widths and themes`, async () => {
    const veldo = await startVeldo({ dataDir: generatedFolder() });
    try {
      const { page, api, t } = await firstRun(browser, veldo, { lang });
      for (const theme of ['light', 'dark']) {
        assert.equal((await api('settings.update', { theme, themeAuto: false })).ok, true);
        for (const width of [390, 1280]) {
          await page.setViewportSize({ width: 1280, height: 900 });
          await page.reload();
          await page.waitForFunction((th) => document.documentElement.dataset.theme === th, theme);
          await menu(page, t, 'menu.inventory');
          await page.getByRole('tab', { name: t('tabs.invStock') }).click();
          await page.setViewportSize({ width, height: 900 });
          const rows = page.locator('.inv-stock-row');
          await rows.nth(99).scrollIntoViewIfNeeded();
          await rows.nth(150).waitFor();
          await page.screenshot({ path: join(artifactsDir, `win-stock-${lang}-${theme}-${width}.png`) });

          await page.setViewportSize({ width: 1280, height: 900 });
          await menu(page, t, 'menu.accounting');
          await page.getByRole('tab', { name: t('accounting.tabsPersons') }).first().click();
          await page.setViewportSize({ width, height: 900 });
          const pager = page.locator('[data-pager="persons"]');
          await pager.getByRole('button', { name: t('common.pageNext') }).click();
          await pager.scrollIntoViewIfNeeded();
          await page.screenshot({ path: join(artifactsDir, `win-parties-${lang}-${theme}-${width}.png`) });
          await page.locator('[data-pager="debtors"]').scrollIntoViewIfNeeded();
          await page.screenshot({ path: join(artifactsDir, `win-debtors-${lang}-${theme}-${width}.png`) });
          const text = await pager.locator('.list-pager-text').innerText();
          if (lang === 'fa') assert.match(text, /^[۰-۹٬ ]+تا [۰-۹٬]+ از [۰-۹٬]+$/);
          else assert.match(text, /^101–200 of [\d,]+$/);
        }
      }
    } finally {
      await veldo.stop();
    }
  });
}
