// The page in real browsers of the three engines players have: Chromium (Blink) and Firefox
// (Gecko) through puppeteer, WebKit through WebDriver (webkit.mjs). Serves build-web/ on
// 127.0.0.1, opens the game past its welcome box, and reads what the game shows and holds.
import {readFile, stat} from 'node:fs/promises';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after} from 'node:test';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

import {launchWebKit} from './webkit.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildWeb = process.env.KELMO_BUILD_WEB || path.join(repo, 'build-web');
export const chromiumPath = process.env.KELMO_CHROMIUM || '/usr/bin/chromium';
export const firefoxPath = process.env.KELMO_FIREFOX || '/usr/bin/firefox-esr';

// Every engine by default; KELMO_ENGINES=firefox,webkit runs some of them.
export const engines = (process.env.KELMO_ENGINES || 'chromium,firefox,webkit').split(',');

// What an engine cannot do here, and why: a test of such a step is skipped for that engine with
// the reason printed. docs/browser.md lists them.
const gaps = {
  firefox: {
    fraction: 'Firefox reports pointer events on whole CSS pixels',
    ratio: 'Firefox 153\'s WebDriver BiDi input misplaces the mouse where a page\'s device pixel ' +
        'ratio is emulated (fingers land where asked)',
  },
  webkit: {
    ratio: 'WebKitGTK under WebDriver has no way to set the device pixel ratio of a page',
    touch: 'WebKitGTK on a desktop offers no touch screen: no touch events, maxTouchPoints 0, ' +
        'and WebKitWebDriver has no touch pointer',
    tabs: 'each MiniBrowser page is a window of its own, never hidden behind another',
    fraction: 'WebDriver puts the pointer on whole CSS pixels only',
  },
};

// Why `engine` cannot do `step`, or undefined where it can: node:test's `skip` option.
export function gap(engine, step) {
  return gaps[engine] && gaps[engine][step];
}

export const welcomeTitle = '<--DER Kelmo-->';
export const welcomeText = 'Herzlich Willkommen bei <--DER KELMO--> version 1.1';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
const servers = new Map(); // origin -> server

// A test's own script, run in the page before the page's own scripts: served beside them, so
// that the page's Content-Security-Policy lets it run as it lets the page's. It also keeps every
// error the page reports in window.kelmoErrors, and reports every Content-Security-Policy
// violation as an error.
function preloadScript(beforeLoad) {
  return `window.kelmoErrors = [];
{
  const keep = (text) => window.kelmoErrors.push(String(text));
  const consoleError = console.error.bind(console);
  console.error = (...args) => {
    keep(args.join(' '));
    consoleError(...args);
  };
  window.addEventListener('error', (event) => keep(event.message || event));
  window.addEventListener('unhandledrejection', (event) => keep(event.reason));
  document.addEventListener('securitypolicyviolation', (event) => console.error(
      \`Content-Security-Policy: \${event.violatedDirective} refused \${event.blockedURI}\`));
}
${beforeLoad ? `(${beforeLoad})();` : ''}
`;
}

// Serves `folder` on `port` of 127.0.0.1 (a free one by default); resolves to {url, port, stop}.
// The page's HTML gets the test's script set by openPage's `beforeLoad`.
export function serve(folder = buildWeb, port = 0) {
  let preload = preloadScript(null);
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (name === '/kelmo-test-preload.js') {
      response.writeHead(200, {'Content-Type': types['.js'], 'Cache-Control': 'no-store'});
      response.end(preload);
      return;
    }
    const file = path.join(folder, path.normalize(name));
    try {
      if (!file.startsWith(folder) || !(await stat(file)).isFile()) {
        throw new Error('not a file');
      }
      let body = await readFile(file);
      if (name === '/kelmo.html') {
        body = body.toString().replace(
            '</head>', '<script src="kelmo-test-preload.js"></script>\n</head>');
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      const served = {
        url: `${origin}/kelmo.html`,
        port: server.address().port,
        setBeforeLoad: (beforeLoad) => {
          preload = preloadScript(beforeLoad);
        },
        stop: () => {
          servers.delete(origin);
          server.closeAllConnections();
          server.close();
        },
      };
      servers.set(origin, served);
      resolve(served);
    });
  });
}

async function launchChromium() {
  const profile = mkdtempSync(path.join(tmpdir(), 'kelmo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      // Headless Chromium 156 keeps the address bar's two suggestion pop-ups loaded as hidden
      // pages, which cost some 3 ms of CPU every 1/60 s with nothing on screen.
      '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Firefox's touch screen is the browser's, not a page's: with `touch` every page has one.
async function launchFirefox(touch) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath,
    headless: true,
    extraPrefsFirefox: touch ?
        {'dom.w3c_touch_events.enabled': 1, 'dom.maxtouchpoints.testing.value': 5} :
        {},
  });
}

// A browser of `engine` started; with `touch`, one whose pages have a touch screen where the
// engine's touch screen is the browser's rather than a page's.
export async function launchBrowser(engine, {touch = false} = {}) {
  const launch = {
    chromium: launchChromium,
    firefox: () => launchFirefox(touch),
    webkit: launchWebKit,
  }[engine];
  if (!launch) {
    throw new Error(`no engine ${engine}`);
  }
  const browser = await launch();
  browser.engine = engine;
  return browser;
}

const launched = new Map(); // `${engine} ${touch}` -> a started browser, shared by a test file

// Run by node --test (or as a test file): the shared browsers end with the file's last test.
if (process.env.NODE_TEST_CONTEXT !== undefined || /\.test\.mjs$/.test(process.argv[1] || '')) {
  after(async () => {
    for (const browser of launched.values()) {
      await browser.close();
    }
  });
}

// The page served and a browser of `engine` started for one test `t`: the server ends with the
// test, the browser, shared by the file's tests, with the file.
export async function servedBrowser(t, engine = 'chromium', {touch = false} = {}) {
  const server = await serve();
  t.after(() => server.stop());
  const key = `${engine} ${touch}`;
  if (!launched.has(key)) {
    launched.set(key, await launchBrowser(engine, {touch}));
  }
  return {url: server.url, browser: launched.get(key), engine};
}

export const servedChromium = (t) => servedBrowser(t, 'chromium');

// A new page of the given size in CSS pixels, `ratio` device pixels to each, loaded from `url`;
// with `touch`, a phone's or tablet's touch screen instead of a mouse (in Firefox, a browser
// started with `touch`); `beforeLoad` runs in the page before its own scripts. `alerts` collects
// every message box the page showed, each answered at once; `errors` every uncaught exception,
// every error the page's console reported and every Content-Security-Policy violation.
export async function openPage(browser, url, width = 1400, height = 1050, ratio = 1,
                               {touch = false, beforeLoad = null} = {}) {
  const page = await browser.newPage();
  const alerts = [];
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  page.errors = errors;
  page.wholePixels = gap(browser.engine, 'fraction') !== undefined;
  // Before the page loads: the welcome box comes while the page starts.
  page.on('dialog', async (dialog) => {
    alerts.push({type: dialog.type(), message: dialog.message()});
    await dialog.accept();
  });
  servers.get(new URL(url).origin).setBeforeLoad(beforeLoad);
  const viewport = {width, height, deviceScaleFactor: ratio};
  if (browser.engine === 'chromium') {
    Object.assign(viewport, {isMobile: touch, hasTouch: touch});
  }
  await page.setViewport(viewport);
  await page.goto(url);
  return {page, alerts, errors};
}

// openPage, then waits until the game has started and shows its main menu.
export async function openGame(browser, url, width = 1400, height = 1050, ratio = 1,
                               options = {}) {
  const opened = await openPage(browser, url, width, height, ratio, options);
  await reloaded(opened.page);
  return opened;
}

// Resolves when the game on a page that was loaded anew has started and run two frames.
export async function reloaded(page) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun);
  await waitFrames(page, 2);
}

// The game state as kelmo-replay's dump names it, plus `frame`, the frames run so far.
export async function state(page) {
  const text = await page.evaluate(() => Module.ccall('kelmo_web_state', 'string', [], []));
  const values = {};
  for (const line of text.trim().split('\n')) {
    const [name, value] = line.split('=');
    values[name] = Number(value);
  }
  return values;
}

// Returns when the game has run `count` more frames.
export async function waitFrames(page, count) {
  const target = (await state(page)).frame + count;
  await page.waitForFunction(
      (until) => Number(/frame=(\d+)/.exec(Module.ccall('kelmo_web_state', 'string', [], []))[1]) >=
          until,
      {polling: 'raf'}, target);
}

// Holds a key (KeyboardEvent.code) for `frames` game frames: per-frame polling misses a press
// and release that fall within one frame.
export async function holdKey(page, code, frames = 2) {
  await page.keyboard.down(code);
  await waitFrames(page, frames);
  await page.keyboard.up(code);
  await waitFrames(page, 1);
}

// Where the picture lies in the window, in device pixels: as large as fits, centred on whole
// pixels. `scale` is window pixels per picture pixel.
export async function pictureBox(page) {
  const view = await page.evaluate(() => ({
    width: Math.round(window.innerWidth * window.devicePixelRatio),
    height: Math.round(window.innerHeight * window.devicePixelRatio),
    ratio: window.devicePixelRatio,
  }));
  const byWidth = view.width * 1050 <= view.height * 1400;
  const width = byWidth ? view.width : Math.floor(1400 * view.height / 1050);
  const height = byWidth ? Math.floor(1050 * view.width / 1400) : view.height;
  return {
    left: Math.floor((view.width - width) / 2),
    top: Math.floor((view.height - height) / 2),
    width,
    height,
    scale: byWidth ? view.width / 1400 : view.height / 1050,
    ratio: view.ratio,
  };
}

// Where a picture pixel is in the window, in CSS pixels: `within` 0.5 is the pixel's centre,
// 0.1 near its top or left edge, 0.9 near its bottom or right edge. Where the engine's pointer
// stands on whole CSS pixels only (WebDriver's), the first or the last whole point in the pixel.
export async function clientPoint(page, x, y, within = 0.5) {
  const box = await pictureBox(page);
  const at = (offset, along, fraction) => (offset + (along + fraction) * box.scale) / box.ratio;
  if (!page.wholePixels) {
    return {x: at(box.left, x, within), y: at(box.top, y, within)};
  }
  const whole = (offset, along) => {
    const first = Math.ceil(at(offset, along, 0));
    const last = Math.ceil(at(offset, along, 1)) - 1;
    if (last < first) {
      throw new Error(`no whole CSS pixel lies in picture pixel ${along}`);
    }
    return within <= 0.5 ? first : last;
  };
  return {x: whole(box.left, x), y: whole(box.top, y)};
}

// Where a picture pixel's centre is in the window, in CSS pixels, by the canvas's own place:
// also where on-screen controls have moved the picture.
export async function canvasPoint(page, x, y) {
  return page.$eval('#game', (canvas, at) => {
    const box = canvas.getBoundingClientRect();
    return {
      x: box.left + (at.x + 0.5) * box.width / 1400,
      y: box.top + (at.y + 0.5) * box.height / 1050,
    };
  }, {x, y});
}

// The centre of the on-screen control for the key `code` (KeyboardEvent.code), in CSS pixels.
export async function controlPoint(page, code) {
  return page.$eval(`#controls [data-key="${code}"]`, (control) => {
    const box = control.getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
}

// Fingers on the touch screen of a page opened with `touch`: each finger is put down, moved and
// lifted by its number, the others staying down.
export async function touchScreen(page) {
  const down = new Map(); // finger -> puppeteer's touch handle
  return {
    down: async (finger, at) => down.set(finger, await page.touchscreen.touchStart(at.x, at.y)),
    move: (finger, at) => down.get(finger).move(at.x, at.y),
    up: async (finger) => {
      const handle = down.get(finger);
      down.delete(finger);
      await handle.end();
    },
  };
}

export async function movePointer(page, x, y, within = 0.5) {
  const at = await clientPoint(page, x, y, within);
  await page.mouse.move(at.x, at.y);
}

// A click held for `frames` frames on the picture pixel (x, y).
export async function click(page, x, y, frames = 2, within = 0.5) {
  await movePointer(page, x, y, within);
  await waitFrames(page, 1);
  await page.mouse.down();
  await waitFrames(page, frames);
  await page.mouse.up();
  await waitFrames(page, 1);
}

// The canvas's pixels as 0xRRGGBB numbers, top row first.
export async function canvasPixels(page, x = 0, y = 0, width = 1400, height = 1050) {
  const bytes = await page.evaluate((rect) => {
    const canvas = document.getElementById('game');
    const data = canvas.getContext('2d').getImageData(rect.x, rect.y, rect.width, rect.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, {x, y, width, height});
  const rgba = Buffer.from(bytes, 'base64');
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
  }
  return pixels;
}

// kelmo-replay's picture of the state the page's game is in now, with the pointer at `pointer`:
// every member set as the page's probe reports it, then one frame with nothing held. The PNG's
// bytes.
export function replayShot(values, pointer) {
  const replay = process.env.KELMO_REPLAY || path.join(repo, 'build', 'kelmo-replay');
  const folder = mkdtempSync(path.join(tmpdir(), 'kelmo-shot-'));
  const shot = 'shot.png';
  const lines = [`pointer ${pointer.x} ${pointer.y}`];
  for (const [name, value] of Object.entries(values)) {
    if (name !== 'frame') {
      lines.push(`set ${name} ${value}`);
    }
  }
  lines.push('frames 1', `shot ${shot}`);
  const run =
      spawnSync(replay, ['--shots', folder, '-'], {cwd: repo, input: lines.join('\n') + '\n'});
  if (run.status !== 0) {
    throw new Error(`kelmo-replay failed (${run.status}): ${run.stderr}`);
  }
  const png = readFileSync(path.join(folder, shot));
  rmSync(folder, {recursive: true, force: true});
  return png;
}

// Compares the canvas with a PNG of the same size, pixel by pixel, leaving out the rectangles
// in `ignore` ({x, y, width, height}). Resolves to the number of differing pixels and the first.
export async function compareWithPng(page, png, ignore = []) {
  return page.evaluate(async (base64, skip) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                           {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    scratch.drawImage(bitmap, 0, 0);
    const want = scratch.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const canvas = document.getElementById('game');
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) {
      return {differing: -1, first: `size ${bitmap.width} x ${bitmap.height}`};
    }
    const skipped = (x, y) => skip.some(
        (r) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
    let differing = 0;
    let first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] === have[i] && want[i + 1] === have[i + 1] && want[i + 2] === have[i + 2]) {
        continue;
      }
      const x = (i / 4) % canvas.width;
      const y = Math.floor(i / 4 / canvas.width);
      if (skipped(x, y)) {
        continue;
      }
      ++differing;
      if (!first) {
        first = `(${x}, ${y}): canvas ${have.slice(i, i + 3).join(',')}, ` +
            `kelmo-replay ${want.slice(i, i + 3).join(',')}`;
      }
    }
    return {differing, first};
  }, png.toString('base64'), ignore);
}
