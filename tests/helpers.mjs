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
