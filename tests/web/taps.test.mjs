// A click whose press and release arrive together, and a key tapped as quickly: both fall
// between two frames, and the next frame sees them held, once.
import assert from 'node:assert/strict';
import test from 'node:test';

import {clientPoint, engines, openGame, servedBrowser, state, waitFrames} from './harness.mjs';

for (const engine of engines) {
  test(`a click with no delay starts the game, a quick tap of A lays out a plot, in ${engine}`,
       async (t) => {
         const {url, browser} = await servedBrowser(t, engine);
         const {page, errors} = await openGame(browser, url);
         const start = await clientPoint(page, 300, 225);
         await page.mouse.click(start.x, start.y);
         await waitFrames(page, 2);
         assert.equal((await state(page)).game_running, 1);

         await page.keyboard.press('KeyA');
         await waitFrames(page, 2);
         assert.equal((await state(page))['plot1.plowed'], 1);
         assert.deepEqual(errors, []);
         await page.close();
       });
}
