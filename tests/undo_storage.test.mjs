// Undo and storage as a user meets them: only the toast of the newest change offers
// undo, a move between warehouses and a reload leave nothing to undo, and a full disk
// raises the storage banner above the page.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, GUARD_MS, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

const menu = (page, t, key) => page.locator('.side-menu').getByRole('button', { name: t(key) }).first().click();

async function pick(page, selectId, name) {
  const option = page.locator(`#${selectId} option`, { hasText: name });
  await option.waitFor({ state: 'attached' });
  await page.selectOption(`#${selectId}`, await option.getAttribute('value'));
}

const latinDigits = (text) =>
  String(text)
    .replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .replace('٫', '.');

// The stock the list shows, as a number (its unit and decimals are the list's own).
const stockOf = async (api, id) => {
  const row = (await api('inventory.stockList', { q: '', lowOnly: false, sort: 'name' })).rows.find((r) => r.id === id);
  return Number(latinDigits(row?.stockText).match(/[\d.]+/)?.[0]);
};

for (const look of [
  { lang: 'en', width: 1280, height: 900, theme: 'dark' },
  { lang: 'fa', width: 390, height: 844, theme: 'light' },
]) {
  test(`${look.lang} ${look.width}px: only the newest change offers undo; a move and a reload leave nothing`, async () => {
    const veldo = await startVeldo();
    try {
      const { page, api, t } = await firstRun(browser, veldo, { lang: look.lang, viewport: { width: look.width, height: look.height } });
      if (look.theme !== 'dark') {
        await api('settings.update', { theme: look.theme });
        await page.reload();
        await page.waitForFunction((th) => document.documentElement.dataset.theme === th, look.theme);
      }
      const name = look.lang === 'fa' ? 'برنج' : 'Rice';
      const created = await api('products.create', { name, unit: 'kg', type: 'Food', sellPrice: '20' });
      assert.equal(created.ok, true, created.error);
      const rice = created.id;

      await (look.width < 800
        ? page.locator('.bottom-bar').getByRole('button', { name: t('menu.inventory') }).click()
        : menu(page, t, 'menu.inventory'));
      const entry = page.locator('form[data-form="in"]');
      await pick(page, 'inv-in-product', name);
      await entry.locator('[data-field="qty"]').first().fill('10');
      await entry.getByRole('button', { name: t('inventory.submitEntry'), exact: true }).click();
      const first = page.locator('.toast', { hasText: t('inventory.entryOk') }).first();
      await first.getByRole('button', { name: t('undo.undoBtn'), exact: true }).waitFor();

      await page.waitForTimeout(GUARD_MS);
      const exit = page.locator('form[data-form="out"]');
      await pick(page, 'inv-out-product', name);
      await exit.locator('[data-field="qty"]').first().fill('3');
      await exit.getByRole('button', { name: t('inventory.submitExit'), exact: true }).click();
      const second = page.locator('.toast', { hasText: t('inventory.exitOk') }).first();
      await second.getByRole('button', { name: t('undo.undoBtn'), exact: true }).waitFor();
      // The older toast gave its button up: an undo always takes the newest change back.
      await first.getByRole('button', { name: t('undo.undoBtn'), exact: true }).waitFor({ state: 'detached' });
      await page.screenshot({ path: join(artifactsDir, `undo-toasts-${look.lang}-${look.theme}-${look.width}.png`) });
      assert.equal(await stockOf(api, rice), 7);

      await second.getByRole('button', { name: t('undo.undoBtn'), exact: true }).click();
      await page.locator('.toast', { hasText: t('undo.restored') }).first().waitFor();
      assert.equal(await stockOf(api, rice), 10);

      // A move to a second warehouse: afterwards Ctrl+Z finds nothing, and both sides keep
      // what the move gave them.
      const ws = await api('workspaces.create', { name: 'Second' });
      const moved = await api('stock.move', {
        sourceId: 'main', targetId: ws.workspace.id, productId: rice, qty: 2, jalaliDate: (await api('i18n.today')).text,
      });
      assert.equal(moved.ok, true, moved.error);
      await page.locator('body').click({ position: { x: 5, y: 5 } });
      await page.keyboard.press('Control+z');
      await page.locator('.toast', { hasText: t('undo.nothing') }).first().waitFor();
      assert.equal(await stockOf(api, rice), 8);
      const other = await api('stock.moveForm', { sourceId: ws.workspace.id });
      assert.equal(other.products.length, 1);
      assert.match(latinDigits(other.products[0].label), /\(2\b/);

      // A change, then a reload: the reloaded page has nothing to undo.
      assert.equal((await api('stock.in', { productId: rice, qty: 1, jalaliDate: (await api('i18n.today')).text })).ok, true);
      assert.equal((await api('undo.state')).count, 1);
      await page.reload();
      await page.locator('.shell-main').waitFor();
      assert.equal((await api('undo.state')).count, 0);
    } finally {
      await veldo.stop();
    }
  });
}

// The banner as the page draws it from the health the core reports (a full disk is made
// by the core's own tests: here its answer is given to the page as the core gives it).
test('a full disk raises the storage banner in every language, width and theme', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page } = await firstRun(browser, veldo, { lang: 'fa' });
    const api = async (op, body = {}) => {
      const r = await (await context.request.post(`${veldo.origin}/api/${op}`, { data: body })).json();
      assert.equal(r.ok, true, `${op}: ${r.error}`);
      return r;
    };
    let health = { ok: false, quota: true, strained: false, bytes: 52000 };
    await page.route('**/api/storage.health', (route) => route.fulfill({ json: { ok: true, health } }));
    for (const lang of ['fa', 'en']) {
      const t = (key) => text(lang, key);
      for (const theme of ['dark', 'light']) {
        await api('i18n.setLang', { lang });
        await api('settings.update', { theme });
        for (const [width, height] of [[1280, 800], [390, 844]]) {
          await page.setViewportSize({ width, height });
          await page.reload();
          const banner = page.locator('.storage-banner[data-kind="quota"]');
          await banner.waitFor();
          await page.waitForFunction((th) => document.documentElement.dataset.theme === th, theme);
          assert.match(await banner.innerText(), new RegExp(t('storage.quotaTitle')));
          await page.screenshot({ path: join(artifactsDir, `storage-quota-${lang}-${theme}-${width}x${height}.png`) });
        }
      }
    }
    // The store has room again: the next read (here on focus) takes the banner away.
    health = { ok: true, quota: false, strained: false, bytes: 52000 };
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.locator('.storage-banner').waitFor({ state: 'detached' });
    // A store past 4 MB shows the milder banner.
    health = { ok: false, quota: false, strained: true, bytes: 4200000 };
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.locator('.storage-banner[data-kind="strained"]').waitFor();
    await page.screenshot({ path: join(artifactsDir, 'storage-strained-en-light-390x844.png') });

    // A write the core refused for lack of room raises the full-disk banner at once,
    // before the next timed read.
    await page.setViewportSize({ width: 1280, height: 800 });
    health = { ok: true, quota: false, strained: false, bytes: 52000 };
    await page.reload();
    await page.locator('.side-menu').waitFor();
    assert.equal(await page.locator('.storage-banner').count(), 0);
    health = { ok: false, quota: true, strained: false, bytes: 52000 };
    await page.route('**/api/prefs.set', (route) =>
      route.fulfill({ json: { ok: false, error: text('en', 'storage.saveFailedQuota'), storage: 'quota' } }));
    await page.getByRole('button', { name: text('en', 'common.collapse'), exact: true }).click();
    await page.locator('.storage-banner[data-kind="quota"]').waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});
