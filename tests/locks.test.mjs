// The app lock as a Persian user meets it: setting a PIN in Settings → Security and seeing
// the recovery code, the lock screen after a reload (a wrong PIN refused, the right one
// opening), the core refusing the page's calls while locked, the recovery code replacing a
// forgotten PIN, and the idle lock on a short timer.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

const t = (key) => text('fa', key);
const PIN = '4826';

// A call from inside the page, as any screen would make it.
function callFromPage(page, op, body = {}) {
  return page.evaluate(
    ([op, body]) =>
      fetch(`/api/${op}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) =>
        r.json(),
      ),
    [op, body],
  );
}

async function unlock(page, pin) {
  const field = page.getByRole('dialog').locator('input[type="password"]');
  await field.fill(pin);
  await field.press('Enter');
}

const lockTitle = (page) => page.getByRole('heading', { name: t('pin.enter'), exact: true });

test('a PIN set in Settings locks the reloaded page; only the right PIN or the recovery code opens it', async () => {
  const veldo = await startVeldo();
  try {
    const { context, page } = await firstRun(browser, veldo, { viewport: { width: 1280, height: 800 }, currency: null });

    await page.locator('.side-menu').getByRole('button', { name: t('menu.settings') }).click();
    await page.getByRole('tab', { name: t('settings.tabs.security'), exact: true }).click();
    const card = page.locator('section', { has: page.getByRole('heading', { name: t('pin.title'), exact: true }) });
    await card.getByPlaceholder(t('pin.newPh'), { exact: true }).fill('12');
    await card.getByPlaceholder(t('pin.confirmPh'), { exact: true }).fill('12');
    await card.getByRole('button', { name: t('pin.set'), exact: true }).click();
    await page.getByText(t('pin.short'), { exact: true }).waitFor();
    await card.getByPlaceholder(t('pin.newPh'), { exact: true }).fill(PIN);
    await card.getByPlaceholder(t('pin.confirmPh'), { exact: true }).fill(PIN);
    await card.getByRole('button', { name: t('pin.set'), exact: true }).click();
    const shown = (await card.locator('.recovery-code').textContent()).trim();
    assert.match(shown, /^[A-Z0-9]{4}( [A-Z0-9]{4}){3}$/);
    await page.getByText(t('pin.saved'), { exact: true }).waitFor();
    // The cards follow the error log card's place: app lock, seller mode, section locks first.
    const titles = await page.locator('.settings-card-title').allTextContents();
    assert.deepEqual(titles.slice(0, 4), [t('pin.title'), t('role.title'), t('locks.title'), t('settings.errTitle')]);

    // A reloaded page starts locked: only the lock screen is in the document.
    await page.reload();
    await lockTitle(page).waitFor();
    assert.equal(await page.locator('.side-menu, .shell-header, .settings-page').count(), 0);
    const refused = await callFromPage(page, 'settings.update', { theme: 'light' });
    assert.equal(refused.ok, false);
    assert.equal(refused.locked, true);
    await page.keyboard.press('Control+k');
    assert.equal(await page.getByPlaceholder(t('palette.placeholder')).count(), 0);

    await unlock(page, '1111');
    await page.locator('.lock-error', { hasText: t('pin.wrong') }).waitFor();
    assert.equal(await page.getByRole('dialog').locator('input').inputValue(), '');
    await unlock(page, PIN);
    await page.locator('.side-menu').waitFor();
    assert.equal(await lockTitle(page).count(), 0);

    // The menu's lock button; then the recovery code, pasted in lower case, removes the PIN.
    await page.locator('.side-menu').getByRole('button', { name: t('pin.lockBtn') }).click();
    await lockTitle(page).waitFor();
    await page.getByRole('button', { name: t('pin.forgot'), exact: true }).click();
    const codeField = page.getByPlaceholder(t('pin.recoveryPh'), { exact: true });
    await codeField.fill('0000-zzzz');
    assert.equal(await codeField.inputValue(), '0000ZZZZ');
    await codeField.press('Enter');
    await page.locator('.lock-error', { hasText: t('pin.recoveryWrong') }).waitFor();
    await page.locator('.toast-error', { hasText: t('pin.recoveryWrong') }).waitFor();
    // Pasted as the box shows it, groups and all: the blanks go before the length is cut.
    await codeField.fill(shown.toLowerCase());
    assert.equal(await codeField.inputValue(), shown.replaceAll(' ', ''));
    await codeField.press('Enter');
    await page.locator('.side-menu').waitFor();
    // Without a PIN the menu offers no lock button (it goes once the new state arrives).
    await page.locator('.side-menu').getByRole('button', { name: t('pin.lockBtn') }).waitFor({ state: 'detached' });
    const state = await callFromPage(page, 'locks.state');
    assert.equal(state.hasPin, false);
    await context.close();
  } finally {
    await veldo.stop();
  }
});

test('with auto-lock at one minute the program locks itself after a minute without use', async () => {
  const veldo = await startVeldo();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    context.setDefaultTimeout(10000);
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(veldo.url);
    // The first run and the PIN through the core, to come to the point quickly.
    const post = async (op, data = {}) => {
      const reply = await (await context.request.post(`${veldo.origin}/api/${op}`, { data })).json();
      assert.equal(reply.ok, true, `${op}: ${reply.error}`);
    };
    await post('i18n.setLang', { lang: 'fa' });
    await post('firstRun.acceptLegal', { privacy: true, terms: true, cookies: true });
    await post('tour.finish');
    await post('locks.setPin', { pin: PIN, confirm: PIN });
    await page.reload();
    await lockTitle(page).waitFor();
    await unlock(page, PIN);

    // The setting takes effect as soon as it is stored; the security tab asks for the PIN first.
    await page.locator('.side-menu').getByRole('button', { name: t('menu.settings') }).click();
    await page.getByRole('tab', { name: t('settings.tabs.security'), exact: true }).click();
    const gate = page.getByPlaceholder(t('role.pinPh'), { exact: true });
    await gate.fill(PIN);
    await gate.press('Enter');
    const minutes = page.getByLabel(t('pin.autoLock'));
    await minutes.fill('1');
    await minutes.press('Enter');
    await page.waitForFunction(async () => {
      const r = await fetch('/api/locks.state', { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } });
      return (await r.json()).autoLockMin === 1;
    });

    await page.clock.fastForward(40000);
    assert.equal(await lockTitle(page).count(), 0);
    await page.clock.fastForward(21000);
    await lockTitle(page).waitFor();
    assert.equal(await page.locator('.side-menu').count(), 0);
    await context.close();
  } finally {
    await veldo.stop();
  }
});
