// The desktop window under a virtual display with its own session bus: it appears, a
// second start shows and focuses it and ends, --background keeps it hidden until then,
// and look-alike arguments do not hide it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { artifactsDir } from './helpers.mjs';

const run = promisify(execFile);
const bin = process.env.VELDO_BIN ?? new URL('../build/veldo', import.meta.url).pathname;
const TITLE = 'ولدو';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let xvfb;
let bus;
let env;
let home;

// Reads the first line a child writes on the given stream.
function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (chunk) => {
      text += chunk;
      const nl = text.indexOf('\n');
      if (nl >= 0) resolve(text.slice(0, nl).trim());
    });
    stream.once('end', () => reject(new Error('closed before a line')));
  });
}

before(async () => {
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x800x24'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = `:${await firstLine(xvfb.stdio[3])}`;
  bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await firstLine(bus.stdout);
  home = mkdtempSync(join(tmpdir(), 'veldo-desktop-home-'));
  env = {
    ...process.env,
    DISPLAY: display,
    DBUS_SESSION_BUS_ADDRESS: address,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    NO_AT_BRIDGE: '1',
  };
  mkdirSync(artifactsDir, { recursive: true });
});

after(() => {
  bus?.kill();
  xvfb?.kill();
  if (home) rmSync(home, { recursive: true, force: true });
});

function startProgram(args = []) {
  const child = spawn(bin, ['--data-dir', join(home, 'data'), ...args], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  child.exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  child.log = () => stderr;
  return child;
}

async function stopProgram(child) {
  if (child.exitCode === null) child.kill('SIGTERM');
  assert.equal(await child.exited, 0, child.log());
}

// The program's visible windows with its title (window ids).
async function visibleWindows() {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${TITLE}$`], { env });
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

async function waitFor(check, what, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

async function focusedWindow() {
  const { stdout } = await run('xdotool', ['getwindowfocus'], { env });
  return stdout.trim();
}

// A second start hands over to the first and ends by itself.
async function secondStart(args = []) {
  const second = startProgram(args);
  const code = await Promise.race([second.exited, sleep(15000).then(() => 'still running')]);
  if (code === 'still running') second.kill('SIGKILL');
  assert.equal(code, 0, `the second start should end at once: ${second.log()}`);
}

test('the window appears with the interface, and a second start focuses it and exits', async () => {
  const first = startProgram();
  try {
    const [win] = await waitFor(async () => {
      const w = await visibleWindows();
      return w.length ? w : null;
    }, 'the window');
    const { stdout } = await run('xdotool', ['getwindowgeometry', win], { env });
    assert.match(stdout, /Geometry: 1100x720/);
    // Give the page a moment to draw, then keep a picture of it.
    await sleep(3000);
    await run('scrot', ['-o', join(artifactsDir, 'desktop-window.png')], { env });
    assert.ok(readFileSync(join(artifactsDir, 'desktop-window.png')).length > 10000, 'the screenshot shows something');

    await run('xdotool', ['windowunmap', '--sync', win], { env });
    assert.deepEqual(await visibleWindows(), []);
    await secondStart(['--data-dir', join(home, 'other')]);
    assert.deepEqual(await waitFor(visibleWindows, 'the window shown again'), [win]);
    assert.equal(await waitFor(async () => ((await focusedWindow()) === win ? win : null), 'focus'), win);
    assert.equal(first.exitCode, null, 'the first copy keeps running');
  } finally {
    await stopProgram(first);
  }
});

test('--background keeps the window hidden until the program is started again', async () => {
  const first = startProgram(['--background']);
  try {
    await sleep(4000);
    assert.equal(first.exitCode, null, first.log());
    assert.deepEqual(await visibleWindows(), [], 'no window shows while hidden');
    await secondStart();
    const wins = await waitFor(async () => {
      const w = await visibleWindows();
      return w.length ? w : null;
    }, 'the window after the second start');
    assert.equal(wins.length, 1);
  } finally {
    await stopProgram(first);
  }
});

for (const lookAlike of ['-background', '--backgroundx']) {
  test(`${lookAlike} does not hide the window`, async () => {
    const child = startProgram([lookAlike]);
    try {
      const wins = await waitFor(async () => {
        const w = await visibleWindows();
        return w.length ? w : null;
      }, 'the window');
      assert.equal(wins.length, 1);
    } finally {
      await stopProgram(child);
    }
  });
}
