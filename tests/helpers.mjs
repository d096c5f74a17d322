// Shared helpers of the end-to-end tests: a veldo serve on a fresh data folder, and a
// headless Chromium driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const bin = process.env.VELDO_BIN ?? new URL('../build/veldo', import.meta.url).pathname;

// Starts `veldo serve` on a data folder (a new one unless given); resolves once it
// printed its address. stop() removes the folder unless { keep: true }.
export async function startVeldo({ dataDir = mkdtempSync(join(tmpdir(), 'veldo-e2e-')), args: extraArgs = [] } = {}) {
  const child = spawn(bin, ['serve', '--port', '0', '--data-dir', dataDir, ...extraArgs], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`veldo exited with ${code}`)));
  });
  const origin = new URL(url).origin;
  return {
    url,
    origin,
    dataDir,
    child,
    async stop({ keep = false } = {}) {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      if (!keep) rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name]).toString().trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('Chromium not found on PATH; set CHROMIUM to its path');
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// The three catalogs, to find what the page shows by its own texts.
import { readFileSync } from 'node:fs';
export const catalogs = Object.fromEntries(
  ['fa', 'en', 'ar'].map((l) => [l, JSON.parse(readFileSync(new URL(`../core/i18n/catalog/${l}.json`, import.meta.url)))]),
);
export function text(lang, key) {
  return key.split('.').reduce((node, part) => node?.[part], catalogs[lang]);
}

// Where screenshots go: outside the repository.
export const artifactsDir = process.env.VELDO_ARTIFACTS ?? join(tmpdir(), 'veldo-artifacts');

export const LANG_BUTTON = { fa: 'فارسی', en: 'English', ar: 'العربية' };

// Taps a language on the first run's language step and waits for the page to come back
// from the reload in it, still on the language step.
export async function pickLanguage(page, lang) {
  await page.evaluate(() => {
    window.__beforeLangReload = true;
  });
  await page.getByRole('button', { name: LANG_BUTTON[lang], exact: true }).click();
  await page.waitForFunction((l) => !window.__beforeLangReload && document.documentElement.lang === l, lang);
  await page.getByRole('button', { name: LANG_BUTTON[lang], exact: true, pressed: true }).waitFor();
}

// Walks the first run as a new user would in a new browser context: the language, the
// three legal documents, appearance and currency, then skips the tour. `currency: null`
// keeps the offered currency; `onLegal(page, t)` runs on the legal step before the three
// boxes are ticked; `permissions` are granted to the program's origin.
export async function firstRun(browser, veldo, {
  lang = 'fa', currency = 'EUR', viewport = { width: 1280, height: 900 }, permissions = [], onLegal,
} = {}) {
  const context = await browser.newContext({ viewport });
  context.setDefaultTimeout(10000);
  if (permissions.length) await context.grantPermissions(permissions, { origin: veldo.origin });
  const page = await context.newPage();
  const t = (key) => text(lang, key);
  await page.goto(veldo.url);
  await pickLanguage(page, lang);
  await page.getByRole('button', { name: t('legal.continue'), exact: true }).click();

  await page.getByText(t('legal.title'), { exact: true }).waitFor();
  if (onLegal) await onLegal(page, t);
  const boxes = page.getByRole('checkbox');
  for (let i = 0; i < 3; i++) await boxes.nth(i).check();
  await page.getByRole('button', { name: t('legal.continue'), exact: true }).click();

  await page.getByText(t('legal.appearTitle'), { exact: true }).waitFor();
  await page.getByRole('button', { name: t('legal.continue'), exact: true }).click();
  await page.getByText(t('langPick.curTitle'), { exact: true }).waitFor();
  if (currency) await page.getByRole('radio', { name: `(${currency})` }).check();
  await page.getByRole('button', { name: t('langPick.done'), exact: true }).click();

  await page.getByRole('button', { name: t('tour.skip'), exact: true }).click();
  await page.getByRole('button', { name: t('tour.skip'), exact: true }).waitFor({ state: 'detached' });
  const api = async (op, body = {}) => (await context.request.post(`${veldo.origin}/api/${op}`, { data: body })).json();
  return { context, page, t, api };
}

// Repeated presses within 1200 ms are ignored by design; a person pressing again waits
// a little longer than that.
export const GUARD_MS = 1300;
