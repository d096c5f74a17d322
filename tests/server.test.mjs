// The local server as a process: a stop signal ends `veldo serve` through its clean stop
// (exit 0, the data file closed) even with a page and its event stream open, and the page's
// own calls pass the request checks while a plain form post does not.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { launchBrowser, text } from './helpers.mjs';

const bin = process.env.VELDO_BIN ?? new URL('../build/veldo', import.meta.url).pathname;

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// `veldo serve` with its error output kept, so the stop can be read back.
async function serve() {
  const dataDir = mkdtempSync(join(tmpdir(), 'veldo-e2e-'));
  const child = spawn(bin, ['serve', '--port', '0', '--data-dir', dataDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    exited.then(({ code }) => reject(new Error(`veldo exited with ${code}: ${stderr}`)));
  });
  return { url, origin: new URL(url).origin, dataDir, child, exited, stderr: () => stderr };
}

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`${signal} stops veldo serve cleanly while a page listens`, async () => {
    const veldo = await serve();
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      const opened = page.waitForResponse((r) => r.url().endsWith('/api/events'));
      await page.goto(veldo.url);
      assert.equal((await opened).status(), 200, 'the page opened its event stream');
      assert.equal(existsSync(join(veldo.dataDir, 'veldo.db-wal')), true, 'the data file is open');

      veldo.child.kill(signal);
      const { code, signal: killedBy } = await veldo.exited;
      assert.equal(killedBy, null, 'not killed by the signal');
      assert.equal(code, 0);
      assert.match(veldo.stderr(), /veldo: stopped/);
      // The store was closed: its write-ahead log was folded back into the data file.
      assert.equal(existsSync(join(veldo.dataDir, 'veldo.db-wal')), false);
      await context.close();
    } finally {
      if (veldo.child.exitCode === null) veldo.child.kill('SIGKILL');
      rmSync(veldo.dataDir, { recursive: true, force: true });
    }
  });
}

test("the page's calls pass the request checks and a form post is refused", async () => {
  const veldo = await serve();
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(veldo.url);
    const replies = await page.evaluate(async () => {
      const call = async (headers) => {
        const r = await fetch('/api/app.boot', { method: 'POST', headers, body: '{}' });
        return { status: r.status, nosniff: r.headers.get('x-content-type-options'), body: await r.json() };
      };
      return { json: await call({ 'Content-Type': 'application/json' }), form: await call({ 'Content-Type': 'text/plain' }) };
    });
    assert.equal(replies.json.status, 200);
    assert.equal(replies.json.body.ok, true);
    assert.equal(replies.json.nosniff, 'nosniff');
    assert.equal(replies.form.status, 415);
    assert.equal(replies.form.body.ok, false);
    // In the language the core speaks (none chosen yet on a fresh folder).
    assert.ok(['fa', 'en', 'ar'].some((l) => replies.form.body.error === text(l, 'errors.notJson')), replies.form.body.error);
    await context.close();
  } finally {
    veldo.child.kill('SIGTERM');
    await veldo.exited;
    rmSync(veldo.dataDir, { recursive: true, force: true });
  }
});
