// A game played with gamepads. A browser under test cannot attach a real pad, so the page's
// navigator.getGamepads is replaced before it loads: standard-mapped pads built on the real
// Gamepad prototypes, whose buttons and sticks the test sets, announced by gamepadconnected.
import assert from 'node:assert/strict';
import test from 'node:test';

import {engines, movePointer, openGame, servedBrowser, state, waitFrames} from './harness.mjs';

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

function installPads() {
  const pads = [null, null, null, null];
  const make = (index) => {
    const buttons = Array.from({length: 17}, () => {
      const now = {pressed: false, value: 0};
      return Object.create(GamepadButton.prototype, {
        pressed: {get: () => now.pressed},
        touched: {get: () => now.pressed},
        value: {get: () => now.value},
        now: {value: now},
      });
    });
    const axes = [0, 0, 0, 0];
    return Object.create(Gamepad.prototype, {
      id: {value: `Testpad ${index} (STANDARD GAMEPAD)`},
      index: {value: index},
      connected: {value: true},
      mapping: {value: 'standard'},
      timestamp: {get: () => performance.now()},
      buttons: {value: buttons},
      axes: {get: () => axes.slice()},
      stickAxes: {value: axes},
    });
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {value: () => pads.slice()});
  window.testPads = {
    plug(index) {
      pads[index] = make(index);
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug(index) {
      pads[index] = null;
      window.dispatchEvent(new Event('gamepaddisconnected'));
    },
    press(index, button, down) {
      pads[index].buttons[button].now.pressed = down;
      pads[index].buttons[button].now.value = down ? 1 : 0;
    },
    stick(index, axis, value) {
      pads[index].stickAxes[axis] = value;
    },
  };
}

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

  await t.test('Start opens the menu', async () => {
    await push(1, start);
    assert.equal((await state(game))['ingame_menu_state.menu_open'], 1);
  });

  await t.test('the page reported no error all along', () => {
    assert.deepEqual(errors, []);
  });
  await game.close();
});
