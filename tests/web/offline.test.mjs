// The page without a network: after one load its service worker starts and plays it offline;
// a new build (here: the pictures changed, and the build's versioning step run again) shows at
// the next load and replaces the kept files.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import test from 'node:test';

import {
  buildWeb, canvasPixels, clientPoint, engines, holdKey, openGame, reloaded, repo, serve,
  servedBrowser, state, waitFrames,
} from './harness.mjs';

// The built page's files, in a folder of their own that the test may change.
function copyOfBuild() {
  const folder = mkdtempSync(path.join(tmpdir(), 'kelmo-offline-'));
  for (const file of ['kelmo.html', 'kelmo.js', 'kelmo.wasm', 'kelmo.data', 'kelmo-sw.js',
                      'kelmo-offline.js', 'kelmo.webmanifest', 'icons']) {
    cpSync(path.join(buildWeb, file), path.join(folder, file), {recursive: true});
  }
  return folder;
}

// Every colour of the main menu's background turned into its opposite, as a rebuild with a
// changed picture would have it, and the build's versioning step run on the result.
function rebuildWithChangedPicture(folder) {
  const script = readFileSync(path.join(folder, 'kelmo.js'), 'latin1');
  // The packager's table of files: its keys are quoted by older emscripten (Debian 12's), bare
  // by newer (Debian 13's).
  const where = /"?filename"?:"\/skins\/haubtmenue_bg\.bmp","?start"?:(\d+)/.exec(script);
  assert.ok(where, 'the main menu\'s background is not in kelmo.js\'s table of preloaded files');
  const data = readFileSync(path.join(folder, 'kelmo.data'));
  const bmp = Number(where[1]);
  const colours = data.readUInt32LE(bmp + 46) || 256;
  const table = bmp + 14 + data.readUInt32LE(bmp + 14);
  for (let at = table; at < table + 4 * colours; at += 4) {
    for (let channel = 0; channel < 3; ++channel) {
      data[at + channel] = 255 - data[at + channel];
    }
  }
  writeFileSync(path.join(folder, 'kelmo.data'), data);
  const run = spawnSync('cmake', [`-Dweb_dir=${path.join(repo, 'platform/web')}`, `-Dout=${folder}`,
                                  '-P', path.join(repo, 'platform/web/offline_version.cmake')]);
  assert.equal(run.status, 0, String(run.stderr));
}

const kept = () => caches.keys();

for (const engine of engines) {
  test(`offline after one load; a new build shows at the next load, in ${engine}`, async (t) => {
         const {browser} = await servedBrowser(t, engine);
         const folder = copyOfBuild();
         // Off the network is the server gone: the page's address answers no more.
         let server = await serve(folder);
         const url = server.url;
         const offline = () => server.stop();
         const online = async () => {
           server = await serve(folder, server.port);
         };
         t.after(() => {
           server.stop();
           rmSync(folder, {recursive: true, force: true});
         });
         const {page, errors} = await openGame(browser, url);
         const reload = async () => {
           await page.reload();
           await reloaded(page);
         };
         await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
         const firstCache = await page.evaluate(kept);
         assert.equal(firstCache.length, 1);
         const oldMenu = await canvasPixels(page);

         await t.test('offline, a reload starts the game and plays', async () => {
           offline();
           await reload();
           const start = await clientPoint(page, 300, 225);
           await page.mouse.click(start.x, start.y);
           await waitFrames(page, 2);
           const farm = await state(page);
           assert.equal(farm.game_running, 1);
           await holdKey(page, 'ArrowRight', 3);
           assert.ok((await state(page))['player.x'] > farm['player.x']);
           await online();
         });

         await t.test('after a rebuild the next load shows the new picture', async () => {
           rebuildWithChangedPicture(folder);
           await reload();
           const newMenu = await canvasPixels(page);
           let changed = 0;
           for (let i = 0; i < newMenu.length; ++i) {
             changed += newMenu[i] !== oldMenu[i];
           }
           assert.ok(changed > newMenu.length / 2, `${changed} pixels changed`);

           // The new build's worker replaces the kept files with its own, the old ones go, and
           // it has taken the page over: until then the old worker, whose files are gone, would
           // answer the offline load.
           await page.waitForFunction(
               async (old) => {
                 const names = await caches.keys();
                 const registration = await navigator.serviceWorker.getRegistration();
                 return names.length === 1 && names[0] !== old && !registration.installing &&
                        !registration.waiting && registration.active?.state === 'activated';
               },
               {}, firstCache[0]);
           offline();
           await reload();
           assert.deepEqual(await canvasPixels(page), newMenu, 'offline, the new picture');
           await online();
         });

         await t.test('the page reported no error all along', () => {
           // Offline, the engines report the failed requests the worker then answers.
           assert.deepEqual(errors.filter((error) => !/ERR_CONNECTION_REFUSED|NetworkError/.test(
                                error)), []);
         });
         await page.close();
       });

  test(`where service workers are refused, the page plays as ever, in ${engine}`, async (t) => {
    const {url, browser} = await servedBrowser(t, engine);
    const refuse = () => {
      ServiceWorkerContainer.prototype.register = () => Promise.reject(new DOMException('refused'));
    };
    const {page, errors} = await openGame(browser, url, 1400, 1050, 1, {beforeLoad: refuse});
    const start = await clientPoint(page, 300, 225);
    await page.mouse.click(start.x, start.y);
    await waitFrames(page, 2);
    assert.equal((await state(page)).game_running, 1);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
