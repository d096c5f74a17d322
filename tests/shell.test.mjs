// The shell as a new user meets it: the first run in each language, navigation by menu,
// by Alt+digit and by a palette section on the page already open, the palette's recent
// list, the narrow-screen bottom bar, preferences that survive a restart, and a damaged
// preference that falls back to its default.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, pickLanguage, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

const PERSIAN_DIGIT = /[۰-۹]/;

// Legal step: no way back to the language, and no way on before all three are accepted.
async function legalRules(page, t) {
  assert.equal(await page.getByRole('button', { name: t('legal.back'), exact: true }).count(), 0);
  await page.getByText(t('legal.needAll'), { exact: true }).waitFor();
  await page.getByRole('button', { name: t('legal.continue'), exact: true }).click({ force: true });
  await page.getByText(t('legal.title'), { exact: true }).waitFor(); // still here
  assert.equal(await page.getByRole('checkbox').count(), 3);
}

// A language tapped by mistake reloads the page in it but stays on the language step, so
// another can be picked; only ✓ moves on, in the last language picked.
test('first run: a mis-tapped language can be changed before ✓', async () => {
  const veldo = await startVeldo();
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    const page = await context.newPage();
    await page.goto(veldo.url);
    await pickLanguage(page, 'en');
    assert.equal(await page.getByText(text('en', 'legal.title'), { exact: true }).count(), 0);
    await pickLanguage(page, 'fa');
    await page.getByRole('button', { name: text('fa', 'legal.continue'), exact: true }).click();
    await page.getByText(text('fa', 'legal.title'), { exact: true }).waitFor();
    // Confirmed: a reload now opens at the legal documents.
    await page.reload();
    await page.getByText(text('fa', 'legal.title'), { exact: true }).waitFor();
  } finally {
    await context.close();
    await veldo.stop();
  }
});

// The first run in `lang` with euros and the tour skipped; the legal rules checked on the way.
const walk = (veldo, lang, options = {}) =>
  firstRun(browser, veldo, { lang, viewport: { width: 1280, height: 800 }, onLegal: legalRules, ...options });

for (const lang of ['fa', 'en', 'ar']) {
  test(`first run in ${lang}: direction, digits, legal rules and the stored currency`, async () => {
    const veldo = await startVeldo();
    try {
      const { context, page } = await walk(veldo, lang);
      assert.equal(await page.getAttribute('html', 'dir'), lang === 'en' ? 'ltr' : 'rtl');
      const clock = page.locator('.header-clock').first();
      await clock.waitFor();
      const clockText = await clock.textContent();
      assert.equal(PERSIAN_DIGIT.test(clockText), lang !== 'en', clockText);
      assert.equal(/[0-9]/.test(clockText), lang === 'en', clockText);

      const texts = await (await context.request.post(`${veldo.origin}/api/i18n.catalog`, { data: {} })).json();
      assert.equal(texts.currency, 'EUR');
      const state = await (await context.request.post(`${veldo.origin}/api/firstRun.state`, { data: {} })).json();
      assert.equal(state.legalAccepted, true);
      assert.equal(state.onboarded, true);

      await page.screenshot({ path: join(artifactsDir, `home-${lang}-1280x800.png`) });
      await page.setViewportSize({ width: 390, height: 844 });
      await page.waitForTimeout(200);
      await page.screenshot({ path: join(artifactsDir, `home-${lang}-390x844.png`) });
      await context.close();
    } finally {
      await veldo.stop();
    }
  });
}

test('navigation by menu and by Alt+digit follows the visible pages', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, t } = await walk(veldo, 'en');
    const menu = page.locator('.side-menu');
    await menu.getByRole('button', { name: t('menu.settings') }).first().click();
    await page.getByText(t('settings.tabs.general'), { exact: true }).first().waitFor();
    await page.locator('#settings-tab-general[aria-selected="true"]').waitFor();
    // A section asked for from the palette opens on the page already shown, too.
    await page.keyboard.press('Control+k');
    await page.waitForFunction(() => document.activeElement?.tagName === 'INPUT');
    await page.keyboard.type(t('settings.tabs.security'));
    await page.locator('.palette [aria-selected="true"]', { hasText: t('settings.tabs.security') }).waitFor();
    await page.keyboard.press('Enter');
    await page.locator('#settings-tab-security[aria-selected="true"]').waitFor();
    await page.keyboard.press('Alt+1');
    await page.locator('.header-subtitle', { hasText: t('subtitles.home') }).waitFor();
    // With the service profile the hidden modules drop out of the count.
    await context.request.post(`${veldo.origin}/api/modules.applyProfile`, { data: { profile: 'service' } });
    await menu.getByRole('button', { name: t('menu.products') }).waitFor({ state: 'detached' });
    // History cannot be hidden, so it stays second.
    await page.keyboard.press('Alt+2');
    await page.locator('.header-subtitle', { hasText: t('subtitles.history') }).waitFor();
    await page.keyboard.press('Alt+3');
    await page.locator('.header-subtitle', { hasText: t('subtitles.accounting') }).waitFor();
    await page.keyboard.press('Alt+4');
    await page.locator('.header-subtitle', { hasText: t('subtitles.settings') }).waitFor();
    await context.close();
  } finally {
    await veldo.stop();
  }
});

test('the palette keeps recent queries: none for an empty close, one entry per query', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, t } = await walk(veldo, 'en');
    const recent = async () =>
      (await (await context.request.post(`${veldo.origin}/api/palette.recent`, { data: {} })).json()).recent;
    const search = page.getByPlaceholder(t('palette.placeholder'));

    const focused = () => page.waitForFunction(() => document.activeElement?.tagName === 'INPUT');
    await page.keyboard.press('Control+k');
    await focused();
    await page.keyboard.press('Escape');
    await search.waitFor({ state: 'detached' });
    assert.deepEqual(await recent(), []);

    for (let i = 0; i < 2; i++) {
      await page.keyboard.press('Control+k');
      await focused();
      await page.keyboard.type('Sett'); // matching keeps case, as every search does
      await page.locator('.palette [aria-selected="true"]', { hasText: t('menu.settings') }).waitFor();
      await page.keyboard.press('Enter');
      await page.locator('.header-subtitle', { hasText: t('subtitles.settings') }).waitFor();
      await page.keyboard.press('Alt+1');
    }
    assert.deepEqual(await recent(), ['Sett']);
    await context.close();
  } finally {
    await veldo.stop();
  }
});

test('narrow screens show the bottom bar with the visible bottom-bar pages and More', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page, t } = await walk(veldo, 'fa', { viewport: { width: 390, height: 844 } });
    const bar = page.locator('.bottom-bar').first();
    await bar.waitFor();
    assert.ok(await bar.getByText(t('menu.home'), { exact: true }).isVisible());
    assert.ok(await bar.getByText(t('mob.navMore'), { exact: true }).isVisible());
    assert.equal(await bar.getByText(t('menu.settings'), { exact: true }).count(), 0);
    await context.close();
  } finally {
    await veldo.stop();
  }
});

test('a stored preference survives a restart; a damaged one falls back to its default', async () => {
  let veldo = await startVeldo();
  const dataDir = veldo.dataDir;
  try {
    const first = await walk(veldo, 'en');
    await first.context.request.post(`${veldo.origin}/api/settings.update`, { data: { theme: 'light' } });
    await first.context.request.post(`${veldo.origin}/api/prefs.set`, {
      data: { key: 'veldo:ui:menuCollapsed', value: true },
    });
    await first.context.close();
    await veldo.stop({ keep: true });

    veldo = await startVeldo({ dataDir });
    let context = await browser.newContext();
    let page = await context.newPage();
    await page.goto(veldo.url);
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
    const collapsed = await (
      await context.request.post(`${veldo.origin}/api/prefs.get`, { data: { key: 'veldo:ui:menuCollapsed', fallback: false } })
    ).json();
    assert.equal(collapsed.value, true);
    await context.close();
    await veldo.stop({ keep: true });

    // Damage the stored settings record and the preference behind the program's back.
    const db = join(dataDir, 'veldo.db');
    execFileSync('sqlite3', [db, "UPDATE kv SET text='{', units=1 WHERE key IN ('veldo:settings','veldo:ui:menuCollapsed');"]);
    veldo = await startVeldo({ dataDir });
    context = await browser.newContext();
    page = await context.newPage();
    await page.goto(veldo.url);
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    const damaged = await (
      await context.request.post(`${veldo.origin}/api/prefs.get`, { data: { key: 'veldo:ui:menuCollapsed', fallback: false } })
    ).json();
    assert.equal(damaged.value, false);
    await context.close();
  } finally {
    await veldo.stop();
  }
});
