// The page in a real Chromium: serving build-web/ on 127.0.0.1, starting a headless Chromium,
// opening the game past its welcome box, and reading what the game shows and holds.
import {spawn, spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildWeb = process.env.KELMO_BUILD_WEB || path.join(repo, 'build-web');
export const chromiumPath = process.env.KELMO_CHROMIUM || '/usr/bin/chromium';

export const welcomeTitle = '<--DER Kelmo-->';
export const welcomeText = 'Herzlich Willkommen bei <--DER KELMO--> version 1.1';

// python3 -m http.server on a free port of 127.0.0.1; resolves to {url, stop}.
export function serve(folder = buildWeb) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    const onData = (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) {
        server.stdout.off('data', onData);
        resolve({
          url: `http://127.0.0.1:${port[1]}/kelmo.html`,
          stop: () => server.kill(),
        });
      }
    };
    server.stdout.on('data', onData);
    server.stderr.resume();
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${said}`)));
  });
}

export async function launchChromium() {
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

// The page served and a Chromium started for one test `t`, both ended when it ends.
export async function servedChromium(t) {
  const server = await serve();
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    server.stop();
  });
  return {url: server.url, browser};
}

// A new page of the given size in CSS pixels, `ratio` device pixels to each, showing the game past
// its welcome box; with `touch`, a phone's or tablet's touch screen instead of a mouse;
// `beforeLoad` runs in the page before its own scripts. `alerts` collects every message box the
// page showed, each answered at once; `errors` every uncaught exception and every error the
// page's console reported.
export async function openGame(browser, url, width = 1400, height = 1050, ratio = 1,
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
  // Before the page loads: the welcome box comes while the page starts.
  page.on('dialog', async (dialog) => {
    alerts.push({type: dialog.type(), message: dialog.message()});
    await dialog.accept();
  });
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.setViewport(
      {width, height, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch});
  await page.goto(url);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun);
  await waitFrames(page, 2);
  return {page, alerts, errors};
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
// 0.1 near its top or left edge, 0.9 near its bottom or right edge.
export async function clientPoint(page, x, y, within = 0.5) {
  const box = await pictureBox(page);
  return {
    x: (box.left + (x + within) * box.scale) / box.ratio,
    y: (box.top + (y + within) * box.scale) / box.ratio,
  };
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

// Fingers on the touch screen of a page opened with `touch`, through Chromium's own touch
// events: each finger is put down, moved and lifted by its number, the others staying down.
export async function touchScreen(page) {
  const session = await page.createCDPSession();
  const send = (type, finger, at) => session.send(
      'Input.dispatchTouchEvent', {type, touchPoints: [{id: finger, x: at.x, y: at.y}]});
  return {
    down: (finger, at) => send('touchStart', finger, at),
    move: (finger, at) => send('touchMove', finger, at),
    up: (finger, at) => send('touchEnd', finger, at),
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
