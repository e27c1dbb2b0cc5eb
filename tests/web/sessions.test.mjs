// The table of sessions (tests/sessions/) played through the page's own input path: keys and
// clicks as the browser delivers them, pads through the Gamepad API, switching away by the
// window's blur and focus. After each step, and at the end, the page's game state must equal the
// headless runner's for the same session.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import path from 'node:path';
import test from 'node:test';

import {installPads} from './fake_pads.mjs';
import {clientPoint, engines, openGame, repo, servedBrowser, state, waitFrames} from './harness.mjs';

const replay = process.env.KELMO_REPLAY || path.join(repo, 'build', 'kelmo-replay');
const codes = {
  esc: 'Escape', 0: 'Digit0', w: 'KeyW', e: 'KeyE', a: 'KeyA', s: 'KeyS',
  up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
};
// The standard mapping's button numbers.
const padButtons = {south: 0, east: 1, west: 2, north: 3, start: 9};
// Left out of the comparison: frames run at the page's own pace, and the crops, which the page
// draws from its own random source (a recording would name them; the page makes none).
const leftOut = (name) => name === 'frame' || /^plot\d\.crop_sprite$/.test(name);

function table() {
  const run = spawnSync('python3', [path.join(repo, 'tests/sessions/sessions.py'),
                                    '--kelmo-replay', replay, '--json'], {encoding: 'utf8'});
  if (run.status !== 0) {
    throw new Error(`the headless runner's table failed: ${run.stderr}`);
  }
  return JSON.parse(run.stdout);
}

function differences(page, reference) {
  return Object.keys(reference)
      .filter((name) => name in page && !leftOut(name) && page[name] !== reference[name])
      .map((name) => `${name} is ${page[name]} where the headless runner has ${reference[name]}`)
      .join(', ');
}

async function perform(page, step, held, engine) {
  const [first, second] = step.arguments;
  switch (step.action) {
  case 'click': {
    const at = await clientPoint(page, first, second);
    await page.mouse.move(at.x, at.y);
    await waitFrames(page, 1);
    // Pressed and let go at once, both sent before either is answered, so that no frame runs
    // between them: the next frame sees it held, once. WebKit's driver takes one action at a
    // time, so there both go in one list of actions.
    if (engine === 'webkit') {
      await page.mouse.click(at.x, at.y);
    } else {
      await Promise.all([page.mouse.down(), page.mouse.up()]);
    }
    break;
  }
  case 'tap':
    for (let i = 0; i < second; ++i) {
      // Both in one task of the page, so that no frame can run between them (the browser's own
      // input pipeline, which the other steps use, may run one between two messages).
      await page.evaluate((code) => {
        for (const type of ['keydown', 'keyup']) {
          (document.activeElement || document.body)
              .dispatchEvent(new KeyboardEvent(type, {code, bubbles: true, cancelable: true}));
        }
      }, codes[first]);
      if (first === '0') {
        // The game's end: no frame runs any more.
        await page.waitForSelector('#end:not([hidden])');
        return;
      }
      await waitFrames(page, 2);
    }
    break;
  case 'press':
    await page.keyboard.down(codes[first]);
    held.add(codes[first]);
    break;
  case 'release':
    await page.keyboard.up(codes[first]);
    held.delete(codes[first]);
    break;
  case 'pad': {
    const button = padButtons[second];
    const set = (down) =>
        page.evaluate((b, d) => window.testPads.press(0, b, d), button, down);
    // A pad is read once a frame: a tap lasts one.
    if (first === 'tap') {
      await set(true);
      await waitFrames(page, 1);
      await set(false);
    } else {
      await set(first === 'press');
    }
    break;
  }
  case 'away':
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    break;
  case 'back':
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    // A key still held repeats, as the system's key repeat does on every desktop; headless
    // browsers have none of their own.
    for (const code of held) {
      await page.evaluate((c) => window.dispatchEvent(new KeyboardEvent(
          'keydown', {code: c, repeat: true, bubbles: true, cancelable: true})), code);
    }
    break;
  case 'switch-mode':
    await page.keyboard.press('F11');
    break;
  case 'resize':
    await page.setViewport({width: first, height: second});
    break;
  default:
    throw new Error(`no way to play ${step.text} on the page`);
  }
  await waitFrames(page, 3);
}

for (const engine of engines) test(`every session of the table gives the headless runner's states on the page in ${engine}`, async (t) => {
  const {url, browser} = await servedBrowser(t, engine);
  for (const session of table()) {
    await t.test(session.name, async () => {
      const usesPad = session.steps.some((step) => step.action === 'pad');
      const {page, errors} = await openGame(browser, url, 1400, 1050, 1,
                                            {beforeLoad: usesPad ? installPads : null});
      if (usesPad) {
        await page.evaluate(() => window.testPads.plug(0));
        await waitFrames(page, 2);
      }
      // WebKitWebDriver holds one session: the page goes back whatever the session's outcome.
      try {
        const held = new Set();
        for (const [at, step] of session.steps.entries()) {
          await perform(page, step, held, engine);
          const differs = differences(await state(page), session.after_steps[at]);
          assert.equal(differs, '', `page in ${engine}, session ${session.name}, ` +
                       `step ${step.number} (${step.text}): ${differs}`);
        }
        const differs = differences(await state(page), session.final);
        assert.equal(differs, '',
                     `page in ${engine}, session ${session.name}, final state: ${differs}`);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }
});
