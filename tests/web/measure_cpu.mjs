// Each engine's CPU time per game frame, all the browser's processes together (for WebKit also
// the X server it draws on), while the page plays at 1400 x 1050: the main menu and the farm
// with nothing moving, then the farmer walking to and fro. Two pages without the game show what
// the engine costs by itself: one that only asks for every animation frame, and one that also
// changes a farmer-sized rectangle of a 1400 x 1050 canvas in each, the engine's floor for
// walking. Every figure is measured ROUNDS times, the rounds (and the engines within each)
// interleaved so that a busy spell of the machine touches them all alike, and the median is
// given, with walking and standing still as ratios to the floor.
//
//   node measure_cpu.mjs [SECONDS [ROUNDS]]      (5 s and 3 rounds by default;
//                                                 tools/measure_web_cpu.sh runs it)
import {readdirSync, readFileSync} from 'node:fs';

import {
  click, engines, launchBrowser, movePointer, openGame, serve, waitFrames,
} from './harness.mjs';

const seconds = Number(process.argv[2] || 5);
const rounds = Number(process.argv[3] || 3);

// Every process of the browser: the ones started and all their descendants.
function processTree(roots) {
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
  const tree = new Set(roots);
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
function cpuTimes(roots) {
  const times = new Map();
  for (const pid of processTree(roots)) {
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

const figures = new Map(); // `${engine}: ${name}` -> [{fps, ms}] one a round

async function measure(name, page, roots, during = async () => {}) {
  const cpu0 = cpuTimes(roots);
  const frames0 = await framesRun(page);
  const t0 = performance.now();
  await during();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000 - (performance.now() - t0)));
  const cpu1 = cpuTimes(roots);
  const frames = await framesRun(page) - frames0;
  const wall = (performance.now() - t0) / 1000;
  let cpu = 0;
  for (const [thread, time] of cpu1) {
    cpu += time - (cpu0.get(thread) || 0);
  }
  if (!figures.has(name)) {
    figures.set(name, []);
  }
  figures.get(name).push({fps: frames / wall, ms: 1000 * cpu / Math.max(frames, 1)});
}

// A page without the game that runs `script` (which counts window.animationFrames).
async function bare(browser, script) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1050});
  await page.goto('about:blank');
  await page.evaluate(script);
  await new Promise((resolve) => setTimeout(resolve, 500));
  return page;
}

const onlyAnimationFrames = () => {
  window.animationFrames = 0;
  const tick = () => {
    ++window.animationFrames;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

// What the game puts while the farmer walks: a 53 x 72 rectangle five pixels on each frame.
const movingRectangle = () => {
  document.body.style.margin = '0';
  const canvas = document.createElement('canvas');
  canvas.width = 1400;
  canvas.height = 1050;
  canvas.style.cssText = 'position: fixed; left: 0; top: 0; display: block';
  document.body.append(canvas);
  const context = canvas.getContext('2d', {alpha: false});
  const picture = new ImageData(1400, 1050);
  picture.data.fill(255);
  context.putImageData(picture, 0, 0);
  window.animationFrames = 0;
  const tick = () => {
    const x = 100 + (window.animationFrames++ * 5) % 1200;
    context.putImageData(picture, 0, 0, x, 525, 53, 72);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

const floor = 'canvas rectangle moving';
const server = await serve();
const browsers = [];
try {
  for (const engine of engines) {
    const browser = await launchBrowser(engine);
    browsers.push(browser);
    console.log(`${engine}: ${await browser.version()}`);
  }
  console.log(`${seconds} s each, median of ${rounds}; load before: ${readFileSync('/proc/loadavg',
                                                                                   'utf8').trim()}`);
  for (let round = 0; round < rounds; ++round) {
    for (const browser of browsers) {
      const roots = browser.processIds ? browser.processIds() : [browser.process().pid];
      const name = (what) => `${browser.engine}: ${what}`;
      for (const [what, script] of [['empty page, animation frames only', onlyAnimationFrames],
                                    [floor, movingRectangle]]) {
        const page = await bare(browser, script);
        await measure(name(what), page, roots);
        await page.close();
      }

      const {page} = await openGame(browser, server.url);
      await movePointer(page, 700, 800);
      await waitFrames(page, 30);
      await measure(name('main menu, still'), page, roots);

      await click(page, 300, 225);
      await movePointer(page, 700, 800);
      await waitFrames(page, 30);
      await measure(name('farm, nothing moving'), page, roots);

      await measure(name('farm, farmer walking'), page, roots, async () => {
        // Right and back again, so the farmer stays on the screen.
        const end = performance.now() + seconds * 1000;
        for (let key = 'ArrowRight'; performance.now() < end - 50;
             key = key === 'ArrowRight' ? 'ArrowLeft' : 'ArrowRight') {
          await page.keyboard.down(key);
          await new Promise(
              (resolve) => setTimeout(resolve, Math.min(1000, end - performance.now())));
          await page.keyboard.up(key);
        }
      });
      await page.close();
    }
  }
  const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
  const ms = (name) => median(figures.get(name).map((run) => run.ms));
  for (const [name, runs] of figures) {
    const engine = name.split(':')[0];
    const ratio = ms(name) / ms(`${engine}: ${floor}`);
    console.log(`${name.padEnd(44)} ${median(runs.map((run) => run.fps)).toFixed(2)} fps  ` +
                `${ms(name).toFixed(2)} ms CPU per frame  ${ratio.toFixed(2)} x floor  ` +
                `(rounds: ${runs.map((run) => run.ms.toFixed(2)).join(', ')})`);
  }
  console.log(`load after: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
} finally {
  for (const browser of browsers) {
    await browser.close();
  }
  server.stop();
}
