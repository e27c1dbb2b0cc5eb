// A browser that cannot make an audio context lacks the sound facility: the game does not start,
// and says so in the failure box, as on a desktop without an audio device.
import assert from 'node:assert/strict';
import test from 'node:test';

import {servedChromium, welcomeTitle} from './harness.mjs';

test('without an audio context the failure box comes, and no frame runs', async (t) => {
  const {url, browser} = await servedChromium(t);
  const page = await browser.newPage();
  const alerts = [];
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.accept();
  });
  await page.evaluateOnNewDocument(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await page.goto(url);
  await page.waitForSelector('#end:not([hidden])');

  assert.deepEqual(alerts,
                   [`${welcomeTitle}\n\n${welcomeTitle} konnte leider nicht gestartet werden!`]);
  const frames = (await page.evaluate(() => Module.ccall('kelmo_web_state', 'string', [], [])))
                     .split('\n')[0];
  assert.equal(frames, 'frame=0');
  assert.equal(await page.evaluate(() => document.title), 'Der Kelmo', 'no window was opened');
});
