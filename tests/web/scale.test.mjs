// The picture at window sizes other than its own, and with more than one device pixel to a CSS
// pixel: the canvas covers the picture's letterbox in whole device pixels, the screen shows it
// without the browser resampling it, and what it holds is kelmo-replay's picture, enlarged by a
// whole factor or scaled with area weighting.
import assert from 'node:assert/strict';
import test from 'node:test';

import {
  engines, gap, openGame, pictureBox, replayShot, servedBrowser, state, waitFrames,
} from './harness.mjs';

// The clock on the top bar shows the browser's time, kelmo-replay's its own.
const clock = {x: 610, y: 24, width: 200, height: 26};

// Runs in the page: compares the screen, the canvas and the picture (PNGs in base64).
async function comparePictures(screenPng, picturePng, box, clockRect) {
  const decode = async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                           {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    scratch.drawImage(bitmap, 0, 0);
    return scratch.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const screen = await decode(screenPng);
  const picture = await decode(picturePng);
  const canvas = document.getElementById('game');
  const held = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  const at = (image, x, y) => {
    const i = 4 * (y * image.width + x);
    return [image.data[i], image.data[i + 1], image.data[i + 2]];
  };
  const inClock = (x, y) => x >= clockRect.x - 1 && x < clockRect.x + clockRect.width + 1 &&
      y >= clockRect.y - 1 && y < clockRect.y + clockRect.height + 1;
  const faults = [];
  const fault = (text) => faults.length < 5 && faults.push(text);

  // The screen: black bars, and inside the box each canvas pixel as k x k screen pixels.
  const k = box.width / canvas.width;
  for (let y = 0; y < screen.height; ++y) {
    for (let x = 0; x < screen.width; ++x) {
      const inside = x >= box.left && x < box.left + box.width && y >= box.top &&
          y < box.top + box.height;
      const want = inside ?
          at(held, Math.floor((x - box.left) / k), Math.floor((y - box.top) / k)) : [0, 0, 0];
      const have = at(screen, x, y);
      const pictureX = (x - box.left) / box.scale;
      const pictureY = (y - box.top) / box.scale;
      if (want.join() !== have.join() && !inClock(pictureX, pictureY)) {
        fault(`screen (${x}, ${y}) is ${have}, the canvas shows ${want}`);
      }
    }
  }

  // The canvas: the picture itself, or scaled to the box. A canvas pixel lying over one picture
  // pixel is that pixel's colour; one over several lies between theirs, channel by channel.
  const across = 1400 / canvas.width;
  const down = 1050 / canvas.height;
  for (let y = 0; y < canvas.height; ++y) {
    const top = y * down;
    const bottom = (y + 1) * down - 1e-9;
    for (let x = 0; x < canvas.width; ++x) {
      const left = x * across;
      const right = (x + 1) * across - 1e-9;
      if (inClock(left, top) || inClock(right, bottom)) {
        continue;
      }
      const low = [255, 255, 255];
      const high = [0, 0, 0];
      for (let py = Math.floor(top); py <= Math.floor(bottom); ++py) {
        for (let px = Math.floor(left); px <= Math.floor(right); ++px) {
          const colour = at(picture, px, py);
          for (let c = 0; c < 3; ++c) {
            low[c] = Math.min(low[c], colour[c]);
            high[c] = Math.max(high[c], colour[c]);
          }
        }
      }
      const have = at(held, x, y);
      if (have.some((value, c) => value < low[c] || value > high[c])) {
        fault(`canvas (${x}, ${y}) is ${have}, the picture there ${low} to ${high}`);
      }
    }
  }
  return {canvas: [canvas.width, canvas.height], faults};
}

const sizes = [
  [1920, 1080, 1, [1440, 1080]],  // scaled by 1080 / 1050
  [1536, 864, 1.25, [1440, 1080]], // the same device pixels, zoomed
  [1400, 1050, 2, [1400, 1050]],   // each picture pixel as 2 x 2
  [1001, 701, 1, [934, 701]],      // smaller than the picture, with bars at the sides
];
for (const engine of engines) {
  for (const [width, height, ratio, canvasSize] of sizes) {
  test(`the picture at ${width} x ${height}, ${ratio} device pixels a pixel, in ${engine}`,
       {skip: ratio !== 1 && gap(engine, 'ratio')}, async (t) => {
    const {url, browser} = await servedBrowser(t, engine);
    const {page, errors} = await openGame(browser, url, width, height, ratio);
    const box = await pictureBox(page);
    // The pointer on a whole CSS pixel near the picture's (700, 800), as every engine can put
    // it, and the picture pixel it is over.
    const at = {x: Math.round((box.left + 700.5 * box.scale) / ratio),
                y: Math.round((box.top + 800.5 * box.scale) / ratio)};
    await page.mouse.move(at.x, at.y);
    await waitFrames(page, 3);
    const pointer = {x: Math.floor((at.x * ratio - box.left) / box.scale),
                     y: Math.floor((at.y * ratio - box.top) / box.scale)};
    const placed = await page.evaluate(() => {
      const rect = document.getElementById('game').getBoundingClientRect();
      return {left: rect.left, top: rect.top, width: rect.width, height: rect.height};
    });
    assert.deepEqual(
        Object.fromEntries(Object.entries(placed).map(([key, value]) => [key, value * ratio])),
        {left: box.left, top: box.top, width: box.width, height: box.height},
        'the canvas covers the letterbox');

    const picture = replayShot(await state(page), pointer);
    const screen = await page.screenshot({type: 'png'});
    const result = await page.evaluate(comparePictures, screen.toString('base64'),
                                       picture.toString('base64'), box, clock);
    assert.deepEqual(result.canvas, canvasSize);
    assert.deepEqual(result.faults, []);
    assert.deepEqual(errors, []);
    await page.close();
  });
  }
}
