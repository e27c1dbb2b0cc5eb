// The pointer lands in the picture pixel it is over at window sizes whose scale is no whole
// number: the start button clicks from the last pixel of its hit area on each side, and not
// from one pixel beyond, wherever in those pixels the pointer is (near either edge, which a
// pointer rounded to whole window pixels gets wrong).
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import {click, openGame, repo, servedChromium, state, waitFrames} from './harness.mjs';

function bmpSize(name) {
  const file = readFileSync(path.join(repo, 'skins', `${name}.bmp`));
  return {width: file.readInt32LE(18), height: Math.abs(file.readInt32LE(22))};
}

// A click is the pointer's picture (its top-left corner at the pointer) overlapping the
// highlighted button; the rectangles must overlap by at least one pixel.
const start = {x: 225, y: 200, ...bmpSize('button_start_over')};
const pointer = bmpSize('pointer');
const hit = {
  left: start.x - pointer.width + 1,
  top: start.y - pointer.height + 1,
  right: start.x + start.width - 1,
  bottom: start.y + start.height - 1,
};
const corners = [
  {x: hit.left, y: hit.top, out: [-1, -1]},
  {x: hit.right, y: hit.top, out: [1, -1]},
  {x: hit.left, y: hit.bottom, out: [-1, 1]},
  {x: hit.right, y: hit.bottom, out: [1, 1]},
];

for (const [width, height] of [[1000, 700], [1920, 1080]]) {
  test(`start button corners at ${width} x ${height}`, async (t) => {
    const {url, browser} = await servedChromium(t);
    const {page} = await openGame(browser, url, width, height);

    for (const within of [0.1, 0.9]) {
      for (const corner of corners) {
        for (const beside of [{x: corner.x + corner.out[0], y: corner.y},
                              {x: corner.x, y: corner.y + corner.out[1]}]) {
          await click(page, beside.x, beside.y, 2, within);
          assert.equal((await state(page)).main_menu_active, 1,
                       `(${beside.x}, ${beside.y}) at ${within} is beside the button`);
        }
      }
      for (const corner of corners) {
        await click(page, corner.x, corner.y, 2, within);
        assert.equal((await state(page)).main_menu_active, 0,
                     `(${corner.x}, ${corner.y}) at ${within} is the button's and must click`);
        await page.reload();
        await page.waitForFunction(() => typeof Module !== 'undefined' &&
                                         Module.calledRun);
        await waitFrames(page, 2);
      }
    }
  });
}
