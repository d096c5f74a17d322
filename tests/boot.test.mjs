// The program starts, serves its page through the one-time launch address, and the page
// carries the program's name in the stored language with the right direction.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startVeldo } from './helpers.mjs';

let veldo;
let browser;

before(async () => {
  veldo = await startVeldo();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await veldo?.stop();
});

test('the launch address opens the page, drops the token and keeps a session', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(veldo.url);
  assert.equal(response.status(), 200);
  assert.equal(new URL(page.url()).search, '', 'the token is dropped from the address');
  const csp = response.headers()['content-security-policy'];
  assert.match(csp, /connect-src 'self';/);
  await page.waitForSelector('h1');
  assert.equal(await page.textContent('h1'), 'Veldo');
  assert.equal(await page.getAttribute('html', 'dir'), 'ltr');

  const cookies = await context.cookies();
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, 'Strict');

  // A second browser with the same address gets nothing: the token worked once.
  const other = await browser.newContext();
  const second = await (await other.newPage()).goto(veldo.url);
  assert.equal(second.status(), 401);
  await other.close();
  await context.close();
});

test('switching to Persian reloads the page right to left with the Persian title', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  // The earlier test used the launch token; a fresh one comes from a new program run.
  const fresh = await startVeldo();
  try {
    await page.goto(fresh.url);
    await page.waitForSelector('h1');
    // The page hears the core's reload event and reloads itself in the new language.
    const reply = await context.request.post(`${fresh.origin}/api/i18n.setLang`, { data: { lang: 'fa' } });
    assert.equal((await reply.json()).ok, true);
    await page.waitForFunction(() => document.documentElement.dir === 'rtl');
    await page.waitForFunction(() => document.title === 'ولدو');
    assert.equal(await page.getAttribute('html', 'dir'), 'rtl');
    assert.equal(await page.getAttribute('html', 'lang'), 'fa');
    // A fetch from the page to another origin is blocked by the policy.
    const blocked = await page.evaluate(async () => {
      try {
        await fetch('http://127.0.0.1:9/');
        return false;
      } catch {
        return true;
      }
    });
    assert.equal(blocked, true);
  } finally {
    await context.close();
    await fresh.stop();
  }
});
