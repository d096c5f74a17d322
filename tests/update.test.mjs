// The release notice against a local stand-in for the cloud service: the banner of a new
// release, "later" that outlasts a reload, and a critical release in a browser, which is a
// banner with the refresh button rather than the desktop's blocking window.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
let cloud;
let cloudUrl;
let release = null; // what /api/app/latest answers
let asked = 0;

before(async () => {
  browser = await launchBrowser();
  cloud = createServer((req, res) => {
    if (req.method === 'GET' && req.url === '/api/app/latest') {
      asked++;
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ ok: true, release }));
      return;
    }
    res.writeHead(404).end();
  });
  await new Promise((resolve) => cloud.listen(0, '127.0.0.1', resolve));
  cloudUrl = `http://127.0.0.1:${cloud.address().port}/`;
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => cloud?.close(resolve));
});

// A data folder past the first run (English, documents accepted, tour done) whose cloud
// address is the local service.
async function preparedVeldo() {
  const first = await startVeldo();
  await first.stop({ keep: true });
  const values = {
    'veldo:ui:lang': 'en',
    'veldo:legal': '{"privacy":true,"terms":true,"cookies":true,"at":"2024-03-01T08:15:30.123Z"}',
    'veldo:ui:onboarded': 'true',
    'veldo:syncurl': cloudUrl,
  };
  const rows = Object.entries(values)
    .map(([k, v]) => `('${k}', ${v.length}, '${v.replaceAll("'", "''")}')`)
    .join(', ');
  execFileSync('sqlite3', [join(first.dataDir, 'veldo.db'), `INSERT OR REPLACE INTO kv(key, units, text) VALUES ${rows};`]);
  return startVeldo({ dataDir: first.dataDir });
}

const t = (key) => text('en', key);

test('a new release shows as a banner until "later", also after a reload; a critical one in a browser too', async () => {
  release = { version: '99.0.0', critical: false, notes: { fa: 'جستجوی سریع‌تر', en: 'Faster search', ar: '' } };
  asked = 0;
  const veldo = await preparedVeldo();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  context.setDefaultTimeout(10000);
  try {
    const page = await context.newPage();
    await page.goto(veldo.url);
    const banner = page.locator('.update-banner');
    await banner.getByText(t('update.available').replace('{v}', '99.0.0'), { exact: true }).waitFor();
    await banner.getByText('Faster search', { exact: true }).waitFor();
    assert.ok(asked >= 1, 'the program asked the service at start');
    // In a browser the page itself is what updates: the button reloads it.
    assert.equal(await banner.getByRole('button', { name: t('update.refreshWeb'), exact: true }).count(), 1);
    assert.equal(await banner.getByRole('button', { name: t('update.download'), exact: true }).count(), 0);

    await banner.getByRole('button', { name: t('update.later'), exact: true }).click();
    await banner.waitFor({ state: 'detached' });
    await page.reload();
    await page.locator('.shell-header').waitFor();
    const state = await (await context.request.post(`${veldo.origin}/api/update.state`, { data: {} })).json();
    assert.equal(state.offer, null);
    assert.equal(await page.locator('.update-banner').count(), 0);

    // A critical release, heard of when the network comes back.
    release = { version: '99.1.0', critical: true, notes: { fa: 'رفع مشکل امنیتی', en: '', ar: '' } };
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await banner.getByText(t('update.available').replace('{v}', '99.1.0'), { exact: true }).waitFor();
    await banner.getByText('رفع مشکل امنیتی', { exact: true }).waitFor(); // no English note: the Persian one
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal(await page.getByText(t('update.criticalTitle')).count(), 0);
    const refresh = banner.getByRole('button', { name: t('update.refreshWeb'), exact: true });
    await Promise.all([page.waitForEvent('load'), refresh.click()]);
    await banner.waitFor(); // still offered after the reload: only "later" hides it
  } finally {
    await context.close();
    await veldo.stop();
  }
});
