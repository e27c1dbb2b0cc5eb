// How large the page's recording of a game grows: standing still on the farm, walking, and
// farming and trading, each for the given seconds of play (60 unless given), measured in
// headless Chromium from the recording's size in the page's memory file system and given per
// hour of play.
//   node measure_recording.mjs [SECONDS]
import {
  click, holdKey, movePointer, openGame, servedChromium, state, waitFrames,
} from './harness.mjs';

const seconds = Number(process.argv[2] || 60);
const framesEach = seconds * 60;

const context = {after: (stop) => process.once('beforeExit', stop)};
const {url, browser} = await servedChromium(context);
const {page} = await openGame(browser, url);
// Written at least once a second; at the frame after a write it is whole.
const recorded = () => page.evaluate(() => FS.stat('/kelmo.replay').size);

await click(page, 300, 225);
await movePointer(page, 700, 800);

const measure = async (what, play) => {
  await waitFrames(page, 61);
  const bytes = await recorded();
  const frame = (await state(page)).frame;
  while ((await state(page)).frame - frame < framesEach) {
    await play();
  }
  await waitFrames(page, 61);
  const grown = await recorded() - bytes;
  const frames = (await state(page)).frame - frame;
  const perHour = grown / frames * 60 * 3600;
  console.log(`${what.padEnd(22)} ${String(grown).padStart(7)} bytes in ${frames} frames: ` +
              `${(perHour / 1024).toFixed(0)} KiB an hour`);
};

await measure('standing still', () => waitFrames(page, 60));
await measure('walking', async () => {
  await holdKey(page, 'ArrowRight', 40);
  await holdKey(page, 'ArrowDown', 25);
  await holdKey(page, 'ArrowLeft', 40);
  await holdKey(page, 'ArrowUp', 25);
});
await measure('farming and trading', async () => {
  await click(page, 1185, 200, 3); // seeds
  await click(page, 1185, 130, 3); // water
  await movePointer(page, 700, 800);
  for (const key of ['KeyA', 'KeyS', 'KeyW', 'KeyE']) {
    await holdKey(page, key, 3);
  }
  await holdKey(page, 'ArrowRight', 8);
  await click(page, 1185, 270, 20); // sell, held
  await movePointer(page, 700, 800);
  await holdKey(page, 'ArrowLeft', 8);
});
await browser.close();
process.exit(0);
