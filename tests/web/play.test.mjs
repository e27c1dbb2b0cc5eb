// One game in headless Chromium at 1400 x 1050, from the welcome box to the key 0. After each
// step the state the page's game holds is checked against the rules, and the canvas against
// kelmo-replay's picture of that same state.
import assert from 'node:assert/strict';
import test from 'node:test';

import {
  canvasPixels, click, compareWithPng, holdKey, movePointer, openGame,
  replayShot, servedChromium, state, waitFrames, welcomeText, welcomeTitle,
} from './harness.mjs';

// Where the pointer rests between clicks: over no button on either screen.
const restingPointer = {x: 700, y: 800};
// The clock on the top bar shows the browser's time, kelmo-replay's its own.
const clock = {x: 610, y: 24, width: 200, height: 26};

test('a game in Chromium', async (t) => {
  const {url, browser} = await servedChromium(t);
  const {page, alerts, errors} = await openGame(browser, url);
  let pointer = restingPointer;

  const rest = async () => {
    pointer = restingPointer;
    await movePointer(page, pointer.x, pointer.y);
    await waitFrames(page, 2);
  };
  const clickAt = async (x, y, frames) => {
    pointer = {x, y};
    await click(page, x, y, frames);
  };
  // The canvas shows what kelmo-replay draws for the page's game state.
  const assertPictureOfState = async (what) => {
    const values = await state(page);
    const result = await compareWithPng(page, replayShot(values, pointer), [clock]);
    assert.equal(result.differing, 0, `${what}: first difference at ${result.first}`);
    return values;
  };

  await t.test('the welcome box comes first, with the title and the text', () => {
    assert.deepEqual(alerts, [{type: 'alert', message: `${welcomeTitle}\n\n${welcomeText}`}]);
  });

  await t.test('the main menu is pixel for pixel kelmo-replay\'s shot', async () => {
    await rest();
    const values = await assertPictureOfState('main menu');
    assert.equal(values.main_menu_active, 1);
    assert.equal(values.game_running, 0);
  });

  await t.test('the start button opens the farm', async () => {
    await clickAt(300, 225);
    await rest();
    const values = await assertPictureOfState('farm');
    assert.equal(values.main_menu_active, 0);
    assert.equal(values.game_running, 1);
  });

  // A still picture runs its frames from timers, a moving one from animation frames; both at the
  // game's 60 a second. The bounds are loose, for a busy machine; the faults they catch are
  // frames at twice or half the rate.
  await t.test('60 frames a second, standing still and walking', async () => {
    const rate = async (during) => {
      const first = (await state(page)).frame;
      const start = Date.now();
      await during();
      return ((await state(page)).frame - first) / ((Date.now() - start) / 1000);
    };
    const still = await rate(() => new Promise((resolve) => setTimeout(resolve, 2000)));
    await page.keyboard.down('ArrowLeft');
    const walking = await rate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.down('ArrowRight');
    const back = await rate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
    await page.keyboard.up('ArrowRight');
    await waitFrames(page, 1);
    for (const [what, fps] of [['still', still], ['walking left', walking], ['back', back]]) {
      assert.ok(fps > 50 && fps < 70, `${what}: ${fps.toFixed(1)} frames a second`);
    }
  });

  let before;
  await t.test('the arrow keys walk, five pixels a frame, and scroll nothing', async () => {
    before = await state(page);
    // Heard after the game's own listener: whether it kept the browser's default action.
    await page.evaluate(() => {
      window.keptFromBrowser = {};
      window.addEventListener('keydown', (event) => {
        window.keptFromBrowser[event.code] = event.defaultPrevented;
      });
    });
    await holdKey(page, 'ArrowRight', 3);
    await holdKey(page, 'ArrowDown', 3);
    await holdKey(page, 'KeyQ');
    assert.deepEqual(await page.evaluate(() => window.keptFromBrowser),
                     {ArrowRight: true, ArrowDown: true, KeyQ: false});
    const after = await assertPictureOfState('after walking');
    const right = after['player.x'] - before['player.x'];
    const down = after['player.y'] - before['player.y'];
    assert.ok(right >= 15 && right % 5 === 0, `moved right by ${right}`);
    assert.ok(down >= 15 && down % 5 === 0, `moved down by ${down}`);
    before = after;
  });

  await t.test('switched away, the game sees no key; back, it goes on', async () => {
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await waitFrames(page, 2);
    const away = await canvasPixels(page);
    await holdKey(page, 'ArrowRight', 3);
    assert.equal((await state(page))['player.x'], before['player.x']);
    assert.deepEqual(await canvasPixels(page), away, 'nothing is drawn while away');

    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await waitFrames(page, 3);
    await holdKey(page, 'ArrowLeft', 3);
    const back = await assertPictureOfState('back from switching away');
    assert.ok(back['player.x'] < before['player.x']);
    before = back;
  });

  await t.test('another tab in front: no frame runs; back, the game goes on', async () => {
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
    const hiddenAt = (await state(page)).frame;
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await state(page)).frame, hiddenAt);

    await page.bringToFront();
    await other.close();
    await waitFrames(page, 2);
    await holdKey(page, 'ArrowRight', 3);
    const back = await assertPictureOfState('back from another tab');
    assert.ok(back['player.x'] > before['player.x']);
    before = back;
  });

  await t.test('A lays out a plot, S sows it, W waters it, E harvests nine goods', async () => {
    await holdKey(page, 'KeyA');
    let now = await assertPictureOfState('after A');
    assert.equal(now['plot1.plowed'], 1);
    assert.equal(now['plot1.planted'], 0);

    await holdKey(page, 'KeyS');
    now = await assertPictureOfState('after S');
    assert.equal(now['plot1.planted'], 1);
    assert.equal(now['inventory.seeds'], before['inventory.seeds'] - 1);
    const crop = now['plot1.crop_sprite'];

    await holdKey(page, 'KeyW');
    now = await assertPictureOfState('after W');
    assert.equal(now['plot1.watered'], 1);
    assert.equal(now['inventory.water'], before['inventory.water'] - 1);
    assert.equal(now['plot1.crop_sprite'], crop + 1, 'the watered picture of the same crop');

    await holdKey(page, 'KeyE');
    now = await assertPictureOfState('after E');
    assert.equal(now['inventory.goods'], before['inventory.goods'] + 9);
    assert.equal(now['plot1.planted'], 0);
    assert.equal(now['plot1.watered'], 0);
    before = now;
  });

  await t.test('at the house: water for five gold, goods for two gold each', async () => {
    // Left until the farmer stands at the house, which opens the shop.
    await page.keyboard.down('ArrowLeft');
    await page.waitForFunction(
        () => /shop_panel\.visible=1/.test(Module.ccall('kelmo_web_state', 'string', [], [])),
        {polling: 'raf'});
    await page.keyboard.up('ArrowLeft');
    await waitFrames(page, 2);
    let start = await assertPictureOfState('shop');

    // Held for several frames, one purchase: the latch waits for the button to come up.
    await clickAt(1250, 145, 4);
    await rest();
    let now = await assertPictureOfState('after buying water');
    assert.equal(now['inventory.water'], start['inventory.water'] + 1);
    assert.equal(now['inventory.gold'], start['inventory.gold'] - 5);

    start = now;
    await clickAt(1250, 285, 3);
    await rest();
    now = await assertPictureOfState('after selling');
    const sold = start['inventory.goods'] - now['inventory.goods'];
    assert.ok(sold >= 3, `sold ${sold}`);
    assert.equal(now['inventory.gold'], start['inventory.gold'] + 2 * sold);
  });

  await t.test('Esc opens the menu, and its key page opens and closes', async () => {
    await holdKey(page, 'Escape');
    let now = await assertPictureOfState('menu');
    assert.equal(now['ingame_menu_state.menu_open'], 1);

    await clickAt(650, 400);
    await rest();
    now = await assertPictureOfState('key page');
    assert.equal(now['ingame_menu_state.keys_page_shown'], 1);

    await clickAt(700, 680);
    await rest();
    now = await assertPictureOfState('back from the key page');
    assert.equal(now['ingame_menu_state.keys_page_shown'], 0);
  });

  await t.test('the key 0 ends the game; the last picture stays with the end line', async () => {
    const last = await canvasPixels(page);
    await page.keyboard.down('Digit0');
    await page.waitForSelector('#end:not([hidden])');
    await page.keyboard.up('Digit0');
    const ended = await state(page);
    assert.equal(await page.$eval('#end', (end) => end.textContent), 'Spiel beendet. Neues Spiel');
    assert.equal(await page.$eval('#end a', (link) => link.href), url);

    // No frame runs any more, and the canvas keeps the last picture (the clock aside).
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await state(page)).frame, ended.frame);
    const kept = await canvasPixels(page);
    let changed = 0;
    for (let i = 0; i < kept.length; ++i) {
      const x = i % 1400;
      const y = Math.floor(i / 1400);
      const inClock =
          x >= clock.x && x < clock.x + clock.width && y >= clock.y && y < clock.y + clock.height;
      changed += !inClock && kept[i] !== last[i];
    }
    assert.equal(changed, 0);
  });

  await t.test('the end line\'s link starts a new game', async () => {
    await Promise.all([page.waitForNavigation(), page.click('#end a')]);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun);
    await waitFrames(page, 2);
    assert.equal(alerts.length, 2, 'the welcome box again');
    const values = await state(page);
    assert.equal(values.main_menu_active, 1);
    assert.equal(values['inventory.goods'], 0);
  });

  await t.test('the page reported no error all along', () => {
    assert.deepEqual(errors, []);
  });
});
