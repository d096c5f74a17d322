// The warehouses card for a read-only team member: the figures without add, switch,
// delete or move, and the core refusing those operations when called anyway.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { artifactsDir, firstRun, launchBrowser, startVeldo, text } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(artifactsDir, { recursive: true });
});
after(async () => browser?.close());

test('a team viewer sees the warehouses but cannot add, switch, delete or move them', async () => {
  let veldo = await startVeldo();
  try {
    const first = await firstRun(browser, veldo, { lang: 'en' });
    const second = await first.api('workspaces.create', { name: 'Second' });
    assert.equal(second.ok, true, second.error);
    await first.context.close();
    // The team role as the team sync stores it (read-only member).
    await veldo.stop({ keep: true });
    execFileSync('sqlite3', [join(veldo.dataDir, 'veldo.db'),
      `INSERT OR REPLACE INTO kv(key, units, text) VALUES ('veldo:myteamrole', 8, '"viewer"')`]);
    veldo = await startVeldo({ dataDir: veldo.dataDir });

    for (const [width, height] of [[1280, 900], [390, 844]]) {
      const context = await browser.newContext({ viewport: { width, height } });
      const page = await context.newPage();
      await page.goto(veldo.url);
      const t = (key) => text('en', key);
      const api = async (op, body = {}) => (await context.request.post(`${veldo.origin}/api/${op}`, { data: body })).json();
      if (width < 800) {
        await page.locator('.bottom-bar').getByRole('button', { name: t('mob.navMore') }).click();
        await page.locator('.in-drawer').getByRole('button', { name: t('menu.settings') }).click();
      } else {
        await page.locator('.side-menu').getByRole('button', { name: t('menu.settings') }).first().click();
      }
      await page.getByRole('tab', { name: t('settings.tabs.backup'), exact: true }).click();
      const card = page.locator('section', { has: page.getByRole('heading', { name: t('settings.whTitle') }) });
      await card.locator('.wh-row', { hasText: 'Second' }).waitFor();
      assert.equal(await card.getByRole('button', { name: t('settings.whSwitch') }).count(), 0);
      assert.equal(await card.locator('.wh-delete').count(), 0);
      assert.equal(await card.locator('form.wh-add').count(), 0);
      await card.scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(artifactsDir, `workspaces-viewer-en-${width}.png`) });

      for (const [op, body] of [
        ['workspaces.create', { name: 'Third' }],
        ['workspaces.switch', { id: second.workspace.id }],
        ['workspaces.delete', { id: second.workspace.id }],
        ['health.fixNos', {}],
      ]) {
        const r = await api(op, body);
        assert.deepEqual([op, r.ok, r.error], [op, false, t('role.viewerBlock')]);
      }
      assert.equal((await api('health.check')).readOnly, true);
      await context.close();
      if (width === 1280) {
        // The address opens one session: a new start for the next look.
        await veldo.stop({ keep: true });
        veldo = await startVeldo({ dataDir: veldo.dataDir });
      }
    }
  } finally {
    await veldo.stop();
  }
});
