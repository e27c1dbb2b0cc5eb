// Recordings in the page: every game is recorded in memory and the end page downloads it, a
// recording opened on the page plays back as kelmo --play plays it, and a file that is no
// recording is refused in German while the game goes on.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import test from 'node:test';

import {
  click, engines, holdKey, movePointer, openGame, repo, servedBrowser, state, waitFrames,
} from './harness.mjs';

const replayProgram = process.env.KELMO_REPLAY || path.join(repo, 'build', 'kelmo-replay');
// Made by the Linux kelmo --record under Xvfb: a purchase, walking, plowing, sowing, watering,
// harvesting, switching away and back, a sale and the in-game menu, ended with the key 0.
const linuxRecording = path.join(repo, 'tests/web/linux-session.replay');
const refusal = 'Diese Aufnahme kann nicht abgespielt werden: ';

function scratch(t) {
  const folder = mkdtempSync(path.join(tmpdir(), 'kelmo-web-recording-'));
  t.after(() => rmSync(folder, {recursive: true, force: true}));
  return folder;
}

function replay(args) {
  return spawnSync(replayProgram, args, {cwd: repo, encoding: 'utf8', timeout: 120000});
}

// kelmo-replay's final dump of a recording: its lines from `frame=` up to the empty line.
function replayedFinalDump(file) {
  const run = replay([file]);
  assert.equal(run.status, 0, `kelmo-replay ${file}: ${run.stderr}`);
  const lines = run.stdout.split('\n');
  const from = lines.lastIndexOf(lines.findLast((line) => line.startsWith('frame=')));
  return lines.slice(from, lines.indexOf('', from)).join('\n');
}

// Until the page has shown `count` message boxes. WebKit's driver meets a message box only
// through a command sent to the page, so the page is asked something meanwhile.
async function waitForAlerts(page, alerts, count, ms = 20000) {
  const deadline = Date.now() + ms;
  while (alerts.length < count) {
    assert.ok(Date.now() < deadline, `no message box ${count} within ${ms} ms`);
    await page.evaluate(() => 0);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function pageDump(page) {
  return (await page.evaluate(() => Module.ccall('kelmo_web_state', 'string', [], []))).trim();
}

// Each link the page clicks to download something: its file name and its bytes as text, read
// from the Blob itself (the page's Content-Security-Policy lets no script fetch a blob: address).
function catchDownloads() {
  window.kelmoDownloads = [];
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (object) => {
    const address = createObjectURL.call(URL, object);
    blobs.set(address, object);
    return address;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) {
      const name = this.download;
      window.kelmoDownloads.push(blobs.get(this.href).text().then((text) => ({name, text})));
      return;
    }
    click.call(this);
  };
}

async function downloads(page) {
  return page.evaluate(() => Promise.all(window.kelmoDownloads));
}

// Opens a file on the page as a player drops it there; `content` is text or a Buffer.
async function drop(page, name, content) {
  await page.evaluate((fileName, bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], fileName));
    window.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true}));
  }, name, [...Buffer.from(content)]);
}

// Opens a file through the end page's chooser. WebDriver has no file dialog to answer in
// WebKit: there the chooser is handed the file as its dialog would.
async function choose(page, file, engine) {
  if (engine !== 'webkit') {
    const input = await page.$('#recording-file');
    await input.uploadFile(file);
    return;
  }
  await page.evaluate((fileName, bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], fileName));
    const input = document.getElementById('recording-file');
    input.files = data.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
  }, path.basename(file), [...readFileSync(file)]);
}

// A press of the mouse on the middle of an element of the page, as a player's.
async function press(page, selector) {
  const at = await page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
  await page.mouse.click(at.x, at.y);
}

async function waitForEnd(page, timeout = 120000) {
  await page.waitForSelector('#end:not([hidden])', {timeout});
}

// The key 0 held until the end line shows: the frames stop there.
async function endWithKey0(page, timeout) {
  await page.keyboard.down('Digit0');
  await waitForEnd(page, timeout);
  await page.keyboard.up('Digit0');
}

const visible = (page, selector) =>
  page.$eval(selector, (element) => !element.hidden && element.getClientRects().length > 0);

for (const engine of engines) test(`a game played on the page is saved from the end page and checks on Linux in ${engine}`, async (t) => {
  const folder = scratch(t);
  const {url, browser} = await servedBrowser(t, engine);
  const {page, errors} = await openGame(browser, url, 1400, 1050, 1, {beforeLoad: catchDownloads});
  // WebKitWebDriver holds one session: the page goes back whatever the test's outcome.
  t.after(() => page.close());
  assert.equal(await visible(page, '#end'), false);

  // Start, buy seeds, walk, plow, sow, water, harvest, switch away and back, sell, the menu.
  await click(page, 300, 225);
  await click(page, 1185, 200);
  await movePointer(page, 700, 800);
  await holdKey(page, 'ArrowRight', 20);
  for (const key of ['KeyA', 'KeyS', 'KeyW', 'KeyE']) {
    await holdKey(page, key, 3);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await waitFrames(page, 5);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await holdKey(page, 'ArrowLeft', 20);
  await click(page, 1185, 270, 10);
  await holdKey(page, 'Escape', 3);
  const played = await state(page);
  assert.equal(played['ingame_menu_state.menu_open'], 1);
  await endWithKey0(page);

  assert.equal(await visible(page, '#save-recording'), true);
  await press(page, '#save-recording');
  const saved = await downloads(page);
  assert.equal(saved.length, 1);
  assert.match(saved[0].name, /^kelmo-\d{8}-\d{6}\.replay$/);
  const file = path.join(folder, saved[0].name);
  writeFileSync(file, saved[0].text);

  const checked = replay(['--check', file]);
  assert.equal(checked.status, 0, `kelmo-replay --check: ${checked.stderr}`);
  // What the page's game ended in is what the recording says it ended in.
  assert.equal(replayedFinalDump(file), await pageDump(page));
  const body = saved[0].text.split('\n').filter((line) => line && !line.startsWith('#'));
  for (const start of ['pointer ', 'clock ', 'random ', 'focus out', 'focus in', 'frames 1 0']) {
    assert.ok(body.some((line) => line.startsWith(start)), `no line starts with "${start}"`);
  }
  assert.deepEqual(errors, []);
});

for (const engine of engines) test(`a recording made by the Linux kelmo plays on the page to the same state in ${engine}`, async (t) => {
  const folder = scratch(t);
  const {url, browser} = await servedBrowser(t, engine);
  const {page, alerts, errors} =
      await openGame(browser, url, 1400, 1050, 1, {beforeLoad: catchDownloads});
  t.after(() => page.close());
  await holdKey(page, 'ArrowDown', 2);

  await t.test('dropped while a game runs: that game ends in order, then the recording plays',
               async () => {
                 await drop(page, 'linux-session.replay', readFileSync(linuxRecording));
                 // The played game greets as kelmo --play does.
                 await waitForAlerts(page, alerts, 2);
                 assert.equal(alerts[1].message, alerts[0].message);
                 // The live keyboard and mouse change nothing of what plays.
                 await holdKey(page, 'ArrowLeft', 20);
                 await click(page, 300, 225);
                 await waitForEnd(page);
                 assert.equal(await pageDump(page), replayedFinalDump(linuxRecording));
               });

  await t.test('after it, the end page saves the game the drop ended, which checks on Linux',
               async () => {
                 await press(page, '#save-recording');
                 const saved = await downloads(page);
                 assert.equal(saved.length, 1);
                 const file = path.join(folder, 'ended-by-drop.replay');
                 writeFileSync(file, saved[0].text);
                 const checked = replay(['--check', file]);
                 assert.equal(checked.status, 0, `kelmo-replay --check: ${checked.stderr}`);
                 assert.match(saved[0].text, /^end$/m);
                 assert.match(saved[0].text, /^# end=program$/m);
               });

  await t.test('chosen on the end page, it plays again; the key 0 ends it early', async () => {
    await choose(page, linuxRecording, engine);
    await waitForAlerts(page, alerts, 3);
    await page.waitForSelector('#end[hidden]');
    await waitFrames(page, 120);
    await endWithKey0(page, 5000);
    const stopped = await state(page);
    const whole = Number(/frame=(\d+)/.exec(replayedFinalDump(linuxRecording))[1]);
    assert.ok(stopped.frame >= 120 && stopped.frame < whole,
              `stopped after ${stopped.frame} of ${whole} frames`);
  });
  assert.deepEqual(errors, []);
});

for (const engine of engines) test(`a file that is no recording is refused in German and the game goes on in ${engine}`, async (t) => {
  const {url, browser} = await servedBrowser(t, engine);
  const {page} = await openGame(browser, url);
  t.after(() => page.close());
  await click(page, 300, 225);
  const before = await state(page);

  const cases = [
    {
      name: 'cut in a line',
      text: readFileSync(linuxRecording, 'utf8').split('\n').slice(0, 9).join('\n') + '\nfra',
      says: `${refusal}Zeile 10 ist keine Zeile einer Aufnahme.`,
    },
    {
      name: 'a picture',
      text: Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'),
      says: `${refusal}Zeile 1 ist keine Zeile einer Aufnahme.`,
    },
    {
      name: 'a bad position',
      text: 'pointer 10 x\nframes 5\n',
      says: `${refusal}Zeile 1 ist keine Zeile einer Aufnahme.`,
    },
  ];
  for (const bad of cases) {
    await drop(page, `${bad.name}.replay`, bad.text);
    await page.waitForSelector('#recording-message:not([hidden])');
    assert.equal(await page.$eval('#recording-message', (message) => message.textContent),
                 bad.says, bad.name);
    await press(page, '#recording-message');
    await page.waitForSelector('#recording-message[hidden]');
  }

  // The farm is still played: walking moves the farmer, and no playback began.
  await holdKey(page, 'ArrowRight', 10);
  const after = await state(page);
  assert.ok(after['player.x'] > before['player.x'], 'the farmer walks on');
  assert.equal(await visible(page, '#end'), false);
});
