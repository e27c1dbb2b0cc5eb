// A game played with gamepads. A browser under test cannot attach a real pad, so the page's
// navigator.getGamepads is replaced before it loads: standard-mapped pads built on the real
// Gamepad prototypes, whose buttons and sticks the test sets, announced by gamepadconnected.
import assert from 'node:assert/strict';
import test from 'node:test';

import {installPads} from './fake_pads.mjs';
import {engines, gap, movePointer, openGame, servedBrowser, state, waitFrames} from './harness.mjs';

// Standard mapping: buttons and axes by index.
const south = 0;
const east = 1;
const west = 2;
const north = 3;
const rightTrigger = 7;
const start = 9;
const dpadLeft = 14;
const leftX = 0;
const rightX = 2;

for (const engine of engines) test(`a game played with gamepads in ${engine}`, async (t) => {
  const {url, browser} = await servedBrowser(t, engine);
  const {page: game, errors} =
      await openGame(browser, url, 1400, 1050, 1, {beforeLoad: installPads});
  const pad = (method, ...args) =>
      game.evaluate((name, values) => window.testPads[name](...values), method, args);
  // A button held for two frames on pad `index`.
  const push = async (index, button) => {
    await pad('press', index, button, true);
    await waitFrames(game, 2);
    await pad('press', index, button, false);
    await waitFrames(game, 1);
  };

  await t.test('the right stick moves the pointer onto "Spiel starten", the trigger clicks',
               async () => {
                 await pad('plug', 0);
                 // Left of the button, level with it: the stick goes on from where the mouse was.
                 await movePointer(game, 150, 225);
                 await waitFrames(game, 2);
                 // The button's right end, lit with all of it, where the arrow does not reach
                 // before the pointer is over the button.
                 const startButton = () => {
                   const pixels = document.getElementById('game').getContext('2d').getImageData(
                       330, 200, 45, 50).data;
                   return pixels.reduce((sum, value, at) => (sum + value * (at % 7 + 1)) | 0, 0);
                 };
                 const unlit = await game.evaluate(startButton);
                 // An eighth of the stick's travel past its dead zone: about 3 pixels a frame.
                 await pad('stick', 0, rightX, 0.25 + 0.75 / 8);
                 await game.waitForFunction(`(${startButton})() !== ${unlit}`, {polling: 'raf'});
                 await pad('stick', 0, rightX, 0);
                 assert.equal((await state(game)).main_menu_active, 1, 'no click yet');
                 await push(0, rightTrigger);
                 assert.equal((await state(game)).game_running, 1);
               });

  let before;
  await t.test('south lays out, west sows, north waters; east on a second pad harvests',
               async () => {
                 before = await state(game);
                 await push(0, south);
                 assert.equal((await state(game))['plot1.plowed'], 1);
                 await push(0, west);
                 assert.equal((await state(game))['plot1.planted'], 1);
                 await push(0, north);
                 assert.equal((await state(game))['plot1.watered'], 1);
                 await pad('plug', 1);
                 await push(1, east);
                 assert.equal((await state(game))['inventory.goods'], before['inventory.goods'] + 9);
               });

  await t.test('only the first pad\'s stick walks', async () => {
    const still = await state(game);
    await pad('stick', 1, leftX, -1);
    await waitFrames(game, 3);
    await pad('stick', 1, leftX, 0);
    assert.equal((await state(game))['player.x'], still['player.x']);

    await pad('stick', 0, leftX, -0.2);
    await waitFrames(game, 3);
    assert.equal((await state(game))['player.x'], still['player.x'], 'within the dead zone');
    await pad('stick', 0, leftX, -1);
    await waitFrames(game, 3);
    await pad('stick', 0, leftX, 0);
    assert.ok((await state(game))['player.x'] < still['player.x']);
  });

  await t.test('the d-pad walks to the house; the trigger held sells; unplugged, it stops',
               async () => {
                 await pad('press', 0, dpadLeft, true);
                 await game.waitForFunction(
                     () => /shop_panel\.visible=1/.test(
                         Module.ccall('kelmo_web_state', 'string', [], [])),
                     {polling: 'raf'});
                 await pad('unplug', 0);
                 await waitFrames(game, 1);
                 const shop = await state(game);
                 await waitFrames(game, 3);
                 assert.equal((await state(game))['player.x'], shop['player.x'], 'the pad is gone');

                 await movePointer(game, 1250, 285);
                 await waitFrames(game, 1);
                 await pad('press', 1, rightTrigger, true);
                 await waitFrames(game, 4);
                 await pad('press', 1, rightTrigger, false);
                 await waitFrames(game, 1);
                 const now = await state(game);
                 assert.ok(now['inventory.goods'] <= shop['inventory.goods'] - 4, 'sold while held');
                 assert.equal(now['inventory.gold'],
                              shop['inventory.gold'] + 2 * (shop['inventory.goods'] -
                                                            now['inventory.goods']));
               });

  await t.test('Start held from the time away counts only once let go, then opens the menu',
               async () => {
                 const ways = {
                   'another tab in front': async (during) => {
                     const other = await browser.newPage();
                     await other.bringToFront();
                     await game.waitForFunction(() => document.visibilityState === 'hidden');
                     await during();
                     await game.bringToFront();
                     await other.close();
                   },
                   'the window left': async (during) => {
                     await game.evaluate(() => window.dispatchEvent(new Event('blur')));
                     await waitFrames(game, 2);
                     await during();
                     await game.evaluate(() => window.dispatchEvent(new Event('focus')));
                   },
                 };
                 for (const [way, switchAwayAndBack] of Object.entries(ways)) {
                   if (way === 'another tab in front' && gap(engine, 'tabs')) {
                     t.diagnostic(`${way} left out in ${engine}: ${gap(engine, 'tabs')}`);
                     continue;
                   }
                   await switchAwayAndBack(() => pad('press', 1, start, true));
                   await waitFrames(game, 4);
                   assert.equal((await state(game))['ingame_menu_state.menu_open'], 0, way);
                   await pad('press', 1, start, false);
                   await waitFrames(game, 2);
                 }
                 await push(1, start);
                 assert.equal((await state(game))['ingame_menu_state.menu_open'], 1);
               });

  await t.test('the page reported no error all along', () => {
    assert.deepEqual(errors, []);
  });
  await game.close();
});
