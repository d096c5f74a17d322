// Selected and current items stay readable in every look: for each theme (light, dark,
// automatic) × accent × contrast setting, the text of the current menu item, the current
// bottom-bar item on a phone, a selected segmented button, the selected settings tab and
// a toast's undo button has a WCAG contrast ratio of at least 4.5 against what is drawn
// behind it, computed from the page's own computed colours.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { firstRun, launchBrowser, startVeldo } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => browser?.close());

// Runs in the page: the worst contrast ratio of an element's text against every colour
// its background can show (each stop of a gradient, translucent layers laid over what
// is under them).
function worstContrast(el) {
  const parse = (s) => {
    const m = s.match(/rgba?\(([^)]+)\)/);
    if (!m) return null;
    const [r, g, b, a = '1'] = m[1].split(/[ ,/]+/).filter(Boolean);
    return [Number(r), Number(g), Number(b), Number(a)];
  };
  const stops = (img) => (img.match(/rgba?\([^)]+\)/g) ?? []).map(parse);
  const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3]));
  // The layers from the element down to the first opaque one, top first.
  const layers = [];
  for (let node = el; node; node = node.parentElement) {
    const cs = getComputedStyle(node);
    const grad = cs.backgroundImage.includes('gradient') ? stops(cs.backgroundImage) : [];
    if (grad.length) {
      layers.push(grad);
      if (grad.every((c) => c[3] === 1)) break;
      continue;
    }
    const colour = parse(cs.backgroundColor);
    if (colour && colour[3] > 0) {
      layers.push([colour]);
      if (colour[3] === 1) break;
    }
  }
  let under = [[255, 255, 255]];
  for (const layer of layers.reverse()) under = layer.flatMap((c) => under.map((u) => over(c, u)));
  const lum = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const text = parse(getComputedStyle(el).color);
  let worst = Infinity;
  for (const bg of under) {
    const fg = over(text, bg);
    const [hi, lo] = [lum(fg), lum(bg)].sort((a, b) => b - a);
    worst = Math.min(worst, (hi + 0.05) / (lo + 0.05));
  }
  return worst;
}

// A toast with its undo button, drawn with the toasts' own classes (a real one leaves
// after a few seconds, and only its colours are measured here).
function addToast() {
  document.querySelector('.contrast-probe')?.remove();
  const stack = document.createElement('div');
  stack.className = 'toast-stack contrast-probe';
  stack.innerHTML = '<div class="toast"><span class="toast-text">x</span><button class="toast-undo">Undo</button></div>';
  document.body.append(stack);
}

const THEMES = [
  { theme: 'light', themeAuto: false },
  { theme: 'dark', themeAuto: false },
  { theme: 'light', themeAuto: true },
];
const ACCENTS = ['silver', 'blue', 'gold', 'green'];

test('selected and current items have contrast ≥ 4.5 in every theme, accent and contrast setting', async () => {
  const veldo = await startVeldo();
  try {
    const { page, api, t } = await firstRun(browser, veldo, { lang: 'en' });
    const failures = [];
    const measure = async (look, name, selector) => {
      const el = page.locator(selector).first();
      await el.waitFor();
      const ratio = await el.evaluate(worstContrast);
      if (!(ratio >= 4.5)) failures.push(`${look} ${name}: ${ratio.toFixed(2)}`);
    };
    for (const th of THEMES) {
      for (const accent of ACCENTS) {
        for (const contrast of [false, true]) {
          assert.equal((await api('settings.update', { ...th, accent, contrast })).ok, true);
          await page.setViewportSize({ width: 1280, height: 900 });
          await page.reload();
          await page.waitForFunction(
            ([a, c]) => document.documentElement.dataset.accent === a && (document.documentElement.dataset.contrast === 'high') === c,
            [accent, contrast],
          );
          const theme = await page.evaluate(() => document.documentElement.dataset.theme);
          const look = `${th.themeAuto ? 'auto→' : ''}${theme}/${accent}/${contrast ? 'high' : 'normal'}`;
          await page.locator('.side-menu').getByRole('button', { name: t('menu.settings') }).first().click();
          await measure(look, 'menu item', '.side-item.is-current');
          await measure(look, 'settings tab', '.settings-tab.is-active');
          await measure(look, 'segmented button', '.settings-seg.is-active');
          await page.evaluate(addToast);
          await measure(look, 'toast undo', '.contrast-probe .toast-undo');
          await page.setViewportSize({ width: 390, height: 844 });
          await page.locator('.bottom-bar .bottom-item').first().click();
          await measure(look, 'bottom-bar item', '.bottom-bar .bottom-item.is-current');
        }
      }
    }
    assert.deepEqual(failures, []);
  } finally {
    await veldo.stop();
  }
});
