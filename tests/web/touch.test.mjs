// The page on a touch screen, in the engines' touch emulation: on-screen controls beside or below
// the picture and inside the safe area, fingers on them holding the keys, a finger on the
// picture the pointer and the button, and a tap between two frames seen once.
import assert from 'node:assert/strict';
import test from 'node:test';

import {
  canvasPoint, controlPoint, engines, gap, openGame, servedBrowser, state, touchScreen, waitFrames,
} from './harness.mjs';

const controlKeys = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'KeyA', 'KeyS', 'KeyW',
                     'KeyE', 'Escape'];

// Where the canvas and every control lie, in CSS pixels.
async function layout(page) {
  await waitFrames(page, 2);
  return page.evaluate(() => {
    const rect = (element) => {
      const box = element.getBoundingClientRect();
      return {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
    };
    return {
      window: {width: window.innerWidth, height: window.innerHeight},
      shown: !document.getElementById('controls').hidden,
      picture: rect(document.getElementById('game')),
      controls: [...document.querySelectorAll('#controls [data-key]')].map((control) => ({
        key: control.dataset.key,
        label: control.getAttribute('aria-label'),
        ...rect(control),
      })),
    };
  });
}

// A phone with a notch and a home indicator: what a browser gives as env(safe-area-inset-*),
// set on the page's probe of the safe area.
function notch(insets) {
  return `() => {
    const style = document.createElement('style');
    style.textContent = '#safe-area { ${
      Object.entries(insets).map(([side, px]) => `${side}: ${px}px !important;`).join(' ')} }';
    document.head.append(style);
  }`;
}

// The controls all there, large enough, inside the window (inside the insets, where the screen
// has them) and beside or below the picture, never over it.
function assertLayout(seen, screen) {
  const {picture} = seen;
  const ratio = screen.size[2];
  assert.equal(seen.shown, screen.touch, screen.what);
  // The window's device pixels are its CSS size times the ratio, rounded.
  const slack = 0.5 / ratio;
  assert.ok(picture.left >= 0 && picture.top >= 0 && picture.right <= seen.window.width + slack &&
                picture.bottom <= seen.window.height + slack,
            `${screen.what}: the picture within the window`);
  if (!screen.touch) {
    return;
  }
  const insets = {left: 0, right: 0, top: 0, bottom: 0, ...screen.insets};
  assert.deepEqual(seen.controls.map((control) => control.key).sort(), [...controlKeys].sort());
  for (const control of seen.controls) {
    const where = `${screen.what}, ${control.key}`;
    assert.match(control.label, /^(Nach |[ASWE]: |Esc: )/, where);
    assert.ok(control.right - control.left >= 48 && control.bottom - control.top >= 48,
              `${where}: at least 48 CSS pixels`);
    assert.ok(control.left >= insets.left && control.top >= insets.top &&
                  control.right <= seen.window.width - insets.right &&
                  control.bottom <= seen.window.height - insets.bottom,
              `${where}: within the window's safe area`);
    const clear = screen.place === 'beside' ?
        control.right <= picture.left || control.left >= picture.right :
        control.top >= picture.bottom;
    assert.ok(clear, `${where}: ${screen.place} the picture, not over it`);
  }
}

const landscapePhone = {what: 'phone, landscape', size: [915, 412, 2.625], touch: true,
                        place: 'beside'};
const portraitPhone = {what: 'phone, portrait', size: [412, 915, 2.625], touch: true,
                       place: 'below'};

for (const engine of engines) {
  test(`controls beside the picture in landscape, below it in portrait, none with a mouse, in ${
           engine}`,
       {skip: gap(engine, 'touch')}, async (t) => {
         const screens = [
           landscapePhone,
           portraitPhone,
           {what: 'tablet', size: [1180, 820, 2], touch: true, place: 'beside'},
           {what: 'phone with a notch, landscape', size: [932, 430, 3], touch: true,
            place: 'beside', insets: {left: 59, right: 59, bottom: 21}},
           {what: 'phone with a notch, portrait', size: [430, 932, 3], touch: true,
            place: 'below', insets: {top: 59, bottom: 34}},
           {what: 'desktop with a mouse', size: [1400, 1050, 1], touch: false},
         ];
         for (const screen of screens) {
           const {url, browser} = await servedBrowser(t, engine, {touch: screen.touch});
           const {page, errors} = await openGame(
               browser, url, ...screen.size,
               {touch: screen.touch, beforeLoad: screen.insets ? notch(screen.insets) : null});
           assertLayout(await layout(page), screen);
           assert.deepEqual(errors, [], screen.what);
           await page.close();
         }
       });

  test(`turned from landscape to portrait, the controls follow, in ${engine}`,
       {skip: gap(engine, 'touch')}, async (t) => {
         const {url, browser} = await servedBrowser(t, engine, {touch: true});
         const {page, errors} = await openGame(browser, url, ...landscapePhone.size, {touch: true});
         assertLayout(await layout(page), landscapePhone);
         const [width, height, ratio] = portraitPhone.size;
         await page.setViewport({width, height, deviceScaleFactor: ratio,
                                 ...(engine === 'chromium' ? {isMobile: true, hasTouch: true} : {})});
         assertLayout(await layout(page), portraitPhone);
         assert.deepEqual(errors, []);
         await page.close();
       });

  // Without the full-screen API, as on an iPhone: the page plays in the window as it is.
  test(`a game played with fingers alone, in ${engine}`, {skip: gap(engine, 'touch')},
       async (t) => {
         const {url, browser} = await servedBrowser(t, engine, {touch: true});
         const {page, errors} = await openGame(browser, url, 915, 412, 2.625, {
           touch: true,
           beforeLoad: () => {
             delete Element.prototype.requestFullscreen;
           },
         });
         const fingers = await touchScreen(page);
         // A finger put down and lifted at once, both between two frames as a rule.
         const tap = async (at) => {
           await fingers.down(1, at);
           await fingers.up(1, at);
           await waitFrames(page, 2);
         };
         const tapControl = async (code) => tap(await controlPoint(page, code));

         await t.test('a tap on "Spiel starten" starts the game', async () => {
           await tap(await canvasPoint(page, 300, 225));
           const now = await state(page);
           assert.equal(now.game_running, 1);
           assert.equal(now.main_menu_active, 0);
         });

         let before;
         await t.test('a tap on A lays out a plot', async () => {
           before = await state(page);
           await tapControl('KeyA');
           assert.equal((await state(page))['plot1.plowed'], 1);
         });

         await t.test('one finger walks right while a second taps S: the farmer sows on the way',
                      async () => {
                        await fingers.down(1, await controlPoint(page, 'ArrowRight'));
                        await waitFrames(page, 2);
                        const walking = await state(page);
                        assert.ok(walking['player.x'] > before['player.x'], 'walking');
                        const sow = await controlPoint(page, 'KeyS');
                        await fingers.down(2, sow);
                        await fingers.up(2, sow);
                        await waitFrames(page, 2);
                        const sown = await state(page);
                        assert.equal(sown['plot1.planted'], 1);
                        assert.equal(sown['inventory.seeds'], before['inventory.seeds'] - 1);
                        assert.ok(sown['player.x'] > walking['player.x'], 'still walking');

                        // Sliding onto the up arrow lets go of the right arrow and holds up.
                        await fingers.move(1, await controlPoint(page, 'ArrowUp'));
                        await waitFrames(page, 1);
                        const turned = await state(page);
                        await waitFrames(page, 3);
                        const up = await state(page);
                        await fingers.up(1, await controlPoint(page, 'ArrowUp'));
                        await waitFrames(page, 1);
                        assert.equal(up['player.x'], turned['player.x']);
                        assert.ok(up['player.y'] < turned['player.y'], 'walking up');
                        before = up;
                      });

         await t.test('W waters the plot, E harvests nine goods', async () => {
           // Back onto the plot: the way walked, in the other direction.
           const down = await controlPoint(page, 'ArrowDown');
           const left = await controlPoint(page, 'ArrowLeft');
           const plot = await state(page);
           for (const [at, member, sign] of [[down, 'player.y', -1], [left, 'player.x', 1]]) {
             await fingers.down(1, at);
             await page.waitForFunction(
                 (name, until, towards) => {
                   const text = Module.ccall('kelmo_web_state', 'string', [], []);
                   const value = Number(text.split('\n').find((line) => line.startsWith(`${name}=`))
                                            .split('=')[1]);
                   return towards * (value - until) <= 0;
                 },
                 {polling: 'raf'}, member, plot[member.replace('player', 'plot1')], sign);
             await fingers.up(1, at);
             await waitFrames(page, 1);
           }
           await tapControl('KeyW');
           assert.equal((await state(page))['plot1.watered'], 1);
           await tapControl('KeyE');
           const now = await state(page);
           assert.equal(now['inventory.goods'], before['inventory.goods'] + 9);
           before = now;
         });

         await t.test('at the house: a finger on a button buys once, held on "sell" it sells each frame',
                      async () => {
                        const left = await controlPoint(page, 'ArrowLeft');
                        await fingers.down(1, left);
                        await page.waitForFunction(
                            () => /shop_panel\.visible=1/.test(
                                Module.ccall('kelmo_web_state', 'string', [], [])),
                            {polling: 'raf'});
                        await fingers.up(1, left);
                        await waitFrames(page, 2);

                        let start = await state(page);
                        const water = await canvasPoint(page, 1250, 145);
                        await fingers.down(1, water);
                        await waitFrames(page, 4);
                        await fingers.up(1, water);
                        await waitFrames(page, 2);
                        let now = await state(page);
                        assert.equal(now['inventory.water'], start['inventory.water'] + 1);
                        assert.equal(now['inventory.gold'], start['inventory.gold'] - 5);

                        start = now;
                        const sell = await canvasPoint(page, 1250, 285);
                        await fingers.down(1, sell);
                        await waitFrames(page, 5);
                        await fingers.up(1, sell);
                        await waitFrames(page, 2);
                        now = await state(page);
                        const sold = start['inventory.goods'] - now['inventory.goods'];
                        const frames = now.frame - start.frame;
                        assert.ok(sold >= 5 && sold <= frames, `sold ${sold} in ${frames} frames`);
                        assert.equal(now['inventory.gold'], start['inventory.gold'] + 2 * sold);
                      });

         await t.test('the menu button opens the menu', async () => {
           await tapControl('Escape');
           assert.equal((await state(page))['ingame_menu_state.menu_open'], 1);
         });

         await t.test('the page reported no error all along', () => {
           assert.deepEqual(errors, []);
         });
         await page.close();
       });
}
