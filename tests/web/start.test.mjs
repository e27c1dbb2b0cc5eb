// The page's start: the welcome box, a browser without an audio context, and the page's
// Content-Security-Policy, which lets only the page's own scripts run.
import assert from 'node:assert/strict';
import test from 'node:test';

import {
  engines, openGame, openPage, servedBrowser, state, welcomeText, welcomeTitle,
} from './harness.mjs';

for (const engine of engines) {
  test(`the welcome box comes first, and the game runs with no error, in ${engine}`, async (t) => {
    const {url, browser} = await servedBrowser(t, engine);
    const {page, alerts, errors} = await openGame(browser, url);
    assert.deepEqual(alerts, [{type: 'alert', message: `${welcomeTitle}\n\n${welcomeText}`}]);
    assert.equal((await state(page)).main_menu_active, 1);
    assert.deepEqual(errors, [], 'no error and no refusal by the Content-Security-Policy');
    await page.close();
  });

  // A browser that cannot make an audio context lacks the sound facility: the game does not
  // start, and says so in the failure box, as on a desktop without an audio device.
  test(`without an audio context the failure box comes, and no frame runs, in ${engine}`,
       async (t) => {
         const {url, browser} = await servedBrowser(t, engine);
         const {page, alerts} = await openPage(browser, url, 1400, 1050, 1, {
           beforeLoad: () => {
             delete window.AudioContext;
             delete window.webkitAudioContext;
           },
         });
         await page.waitForSelector('#end:not([hidden])');
         assert.deepEqual(alerts.map((alert) => alert.message),
                          [`${welcomeTitle}\n\n${welcomeTitle} konnte leider nicht gestartet werden!`]);
         assert.equal((await state(page)).frame, 0);
         assert.equal(await page.evaluate(() => document.title), 'Der Kelmo', 'no window was opened');
         await page.close();
       });

  test(`a script written into the page or from elsewhere is refused, in ${engine}`, async (t) => {
    const {url, browser} = await servedBrowser(t, engine);
    const {page, errors} = await openGame(browser, url);
    const ran = await page.evaluate(async () => {
      window.ran = [];
      const inline = document.createElement('script');
      inline.textContent = 'window.ran.push("inline")';
      document.head.append(inline);
      const foreign = document.createElement('script');
      foreign.src = 'http://localhost:9/elsewhere.js';
      const settled = new Promise((resolve) => {
        foreign.onerror = resolve;
        foreign.onload = resolve;
      });
      document.head.append(foreign);
      await settled;
      // The violation events come after the refusal, in a task of their own.
      await new Promise((resolve) => setTimeout(resolve, 100));
      return window.ran;
    });
    assert.deepEqual(ran, []);
    const refusals = errors.filter((error) => /Content-Security-Policy: script-src/.test(error));
    assert.equal(refusals.length, 2, errors.join('\n'));
    await page.close();
  });
}
