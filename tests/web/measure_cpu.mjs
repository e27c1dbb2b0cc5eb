// Chromium's CPU time per game frame, all its processes together, while the page plays at
// 1400 x 1050: an empty page's animation frames for comparison, the main menu and the farm with
// nothing moving, then the farmer walking to and fro.
//
//   node measure_cpu.mjs [SECONDS]      (5 by default; tools/measure_web_cpu.sh runs it)
import {readdirSync, readFileSync} from 'node:fs';

import {click, launchChromium, movePointer, openGame, serve, waitFrames} from './harness.mjs';

const seconds = Number(process.argv[2] || 5);

// Every process of the browser: the one started and all its descendants.
function processTree(root) {
  const parentOf = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parentOf.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parentOf) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  return tree;
}

// CPU seconds used so far by each thread of the tree, from the scheduler's own nanosecond
// count (the times in /proc/PID/stat are only sampled at each clock tick).
function cpuTimes(root) {
  const times = new Map();
  for (const pid of processTree(root)) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const onCpu = readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0];
        times.set(`${pid}/${task}`, Number(onCpu) / 1e9);
      }
    } catch {
      // Gone meanwhile.
    }
  }
  return times;
}

// Frames run so far: the game's, or the animation frames of the empty page.
async function framesRun(page) {
  return page.evaluate(() => typeof Module === 'undefined' ? window.animationFrames :
      Number(/frame=(\d+)/.exec(Module.ccall('kelmo_web_state', 'string', [], []))[1]));
}

async function measure(name, page, root, during = async () => {}) {
  const cpu0 = cpuTimes(root);
  const frames0 = await framesRun(page);
  const t0 = performance.now();
  await during();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000 - (performance.now() - t0)));
  const cpu1 = cpuTimes(root);
  const frames = await framesRun(page) - frames0;
  const wall = (performance.now() - t0) / 1000;
  let cpu = 0;
  for (const [thread, time] of cpu1) {
    cpu += time - (cpu0.get(thread) || 0);
  }
  console.log(`${name.padEnd(22)} ${(frames / wall).toFixed(2)} fps  ` +
              `${(1000 * cpu / Math.max(frames, 1)).toFixed(2)} ms CPU per frame  ` +
              `(${frames} frames in ${wall.toFixed(2)} s)`);
}

const server = await serve();
const browser = await launchChromium();
try {
  console.log(`${await browser.version()}, ${seconds} s each`);
  const root = browser.process().pid;

  // What Chromium costs with no game at all: an empty page asking for every animation frame.
  const empty = await browser.newPage();
  await empty.setViewport({width: 1400, height: 1050});
  await empty.evaluate(() => {
    window.animationFrames = 0;
    const tick = () => {
      ++window.animationFrames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await new Promise((resolve) => setTimeout(resolve, 500));
  await measure('empty page, rAF only', empty, root);
  await empty.close();

  const {page} = await openGame(browser, server.url);
  await movePointer(page, 700, 800);
  await waitFrames(page, 30);
  await measure('main menu, still', page, root);

  await click(page, 300, 225);
  await movePointer(page, 700, 800);
  await waitFrames(page, 30);
  await measure('farm, nothing moving', page, root);

  await measure('farm, farmer walking', page, root, async () => {
    // Right and back again, so the farmer stays on the screen.
    const end = performance.now() + seconds * 1000;
    for (let key = 'ArrowRight'; performance.now() < end - 50;
         key = key === 'ArrowRight' ? 'ArrowLeft' : 'ArrowRight') {
      await page.keyboard.down(key);
      await new Promise((resolve) => setTimeout(resolve, Math.min(1000, end - performance.now())));
      await page.keyboard.up(key);
    }
  });
} finally {
  await browser.close();
  server.stop();
}
