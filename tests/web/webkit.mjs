// WebKit, the engine of every browser on an iPhone or iPad, as WebKitGTK's MiniBrowser driven by
// WebKitWebDriver over W3C WebDriver, on an X server of its own. Its pages offer the part of
// puppeteer's Page that the tests use, so one test source drives all three engines.
import {execFileSync, spawn} from 'node:child_process';
import {existsSync, readdirSync} from 'node:fs';
import {createServer} from 'node:net';
import path from 'node:path';
import {Builder, Key} from 'selenium-webdriver';
import {Command} from 'selenium-webdriver/lib/command.js';

// MiniBrowser lies in a folder named after the WebKitGTK API version, which differs between
// Debian releases.
export function miniBrowserPath() {
  if (process.env.KELMO_MINIBROWSER) {
    return process.env.KELMO_MINIBROWSER;
  }
  const roots = ['/usr/libexec'];
  for (const entry of readdirSync('/usr/lib')) {
    if (/-linux-gnu/.test(entry)) {
      roots.push(path.join('/usr/lib', entry));
    }
  }
  for (const root of roots) {
    for (const entry of existsSync(root) ? readdirSync(root) : []) {
      const candidate = path.join(root, entry, 'MiniBrowser');
      if (/^webkit/.test(entry) && existsSync(candidate)) {
        return candidate;
      }
    }
  }
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An X server for MiniBrowser's windows, larger than any window the tests open. With no window
// manager the keyboard goes to the window under the X pointer, which Xvfb puts in the screen's
// middle: a window made smaller than that would lose the keyboard, and its page the focus. The
// pointer waits in the corner where every window starts instead; WebDriver's pointer never moves
// it.
async function startX() {
  const x = await new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2400x1500x24', '-nolisten',
                                  'tcp', '-noreset'],
                         {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let said = '';
    server.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) {
        resolve({display: `:${said.trim()}`, process: server});
      }
    });
    server.stderr.resume();
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  execFileSync('xdotool', ['mousemove', '0', '0'], {env: {...process.env, DISPLAY: x.display}});
  return x;
}

function waitForDriver(port, driver) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + 20000;
    const poll = async () => {
      try {
        const answer = await fetch(`http://127.0.0.1:${port}/status`);
        if (answer.ok) {
          resolve();
          return;
        }
      } catch {
        // Not listening yet.
      }
      if (driver.exitCode !== null || Date.now() > deadline) {
        reject(new Error('WebKitWebDriver did not start'));
        return;
      }
      setTimeout(poll, 100);
    };
    poll();
  });
}

// KeyboardEvent.code -> the key WebDriver types for it.
function webdriverKey(code) {
  const named = {
    ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN, Escape: Key.ESCAPE, Enter: Key.ENTER, Space: ' ', F11: Key.F11,
  };
  if (named[code]) {
    return named[code];
  }
  const letter = /^(?:Key|Digit)(.)$/.exec(code);
  if (!letter) {
    throw new Error(`no WebDriver key for ${code}`);
  }
  return letter[1].toLowerCase();
}

// A function and its arguments as a script WebDriver runs in the page: the arguments as JSON,
// the result (awaited where it is a promise) handed back with the errors the page reported
// since the last script. A result that is no promise comes back at once: WebDriver takes some
// 100 ms to see a promise settle on a page that runs the game.
function pageScript(fn, args) {
  return `const reported = () => (window.kelmoErrors || []).splice(0);
    const failed = (error) => ({error: String(error && error.stack || error), reported: reported()});
    try {
      const value = (${fn}).apply(null, ${JSON.stringify(args)});
      if (value && typeof value.then === 'function') {
        return value.then((settled) => ({value: settled, reported: reported()}), failed);
      }
      return {value, reported: reported()};
    } catch (error) {
      return failed(error);
    }`;
}

class WebKitPage {
  constructor(browser, driver) {
    this.browser = browser;
    this.driver = driver;
    this.dialogHandlers = [];
    this.errors = []; // openPage's list of what the page reported
    this.mouse = {
      move: (x, y) => this.pointer([{type: 'pointerMove', x, y}]),
      down: () => this.pointer([{type: 'pointerDown', button: 0}]),
      up: () => this.pointer([{type: 'pointerUp', button: 0}]),
      click: (x, y) => this.pointer([
        {type: 'pointerMove', x, y}, {type: 'pointerDown', button: 0},
        {type: 'pointerUp', button: 0}]),
    };
    this.keyboard = {
      down: (code) => this.keys([{type: 'keyDown', value: webdriverKey(code)}]),
      up: (code) => this.keys([{type: 'keyUp', value: webdriverKey(code)}]),
      press: (code) => this.keys([{type: 'keyDown', value: webdriverKey(code)},
                                  {type: 'keyUp', value: webdriverKey(code)}]),
    };
  }

  on(event, handler) {
    if (event === 'dialog') {
      this.dialogHandlers.push(handler);
    }
    // Uncaught exceptions and console errors are not reported over WebDriver: the page's
    // listeners collect them (see collectErrors in harness.mjs).
  }

  // Runs a WebDriver command; a message box that is open is reported to the 'dialog' handlers,
  // answered, and the command tried again.
  async command(run) {
    for (;;) {
      try {
        return await run();
      } catch (error) {
        if (error.name !== 'UnexpectedAlertOpenError' && !/alert/i.test(error.message)) {
          throw error;
        }
        await this.answerDialog();
      }
    }
  }

  async answerDialog() {
    const alert = await this.driver.switchTo().alert();
    const message = await alert.getText();
    let answered = false;
    const dialog = {
      type: () => 'alert',
      message: () => message,
      accept: async () => {
        answered = true;
        await alert.accept();
      },
      dismiss: async () => {
        answered = true;
        await alert.dismiss();
      },
    };
    for (const handler of this.dialogHandlers) {
      await handler(dialog);
    }
    if (!answered) {
      await alert.accept();
    }
  }

  async evaluate(fn, ...args) {
    const result = await this.command(
        () => this.driver.executeScript(pageScript(fn, args)));
    this.errors.push(...(result && result.reported || []));
    if (result && result.error) {
      throw new Error(`in the page: ${result.error}`);
    }
    return result ? result.value : undefined;
  }

  async $eval(selector, fn, ...args) {
    return this.evaluate(
        `(selector, ...rest) => (${fn})(document.querySelector(selector), ...rest)`, selector,
        ...args);
  }

  async waitForFunction(fn, options = {}, ...args) {
    const source = typeof fn === 'string' ? `() => (${fn})` : String(fn);
    const deadline = Date.now() + (options.timeout || 30000);
    for (;;) {
      if (await this.evaluate(source, ...args)) {
        return;
      }
      if (Date.now() > deadline) {
        throw new Error(`waiting for ${source} timed out`);
      }
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }

  async waitForSelector(selector) {
    await this.waitForFunction((wanted) => document.querySelector(wanted) !== null, {}, selector);
  }

  async pointer(steps) {
    const actions = steps.map((step) => {
      if (step.type !== 'pointerMove') {
        return step;
      }
      return {type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(step.x),
              y: Math.round(step.y)};
    });
    await this.perform({type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
                        actions});
  }

  async keys(actions) {
    await this.perform({type: 'key', id: 'keyboard', actions});
  }

  async perform(source) {
    await this.command(
        () => this.driver.execute(new Command('actions').setParameter('actions', [source])));
  }

  // The window made as large as a page of `width` x `height` CSS pixels needs: MiniBrowser's
  // toolbar takes some of the window's height.
  async setViewport({width, height}) {
    let size = {width, height};
    for (let tries = 0; tries < 10; ++tries) {
      await this.driver.manage().window().setRect(size);
      // The page hears of the new size a little later.
      await new Promise((resolve) => setTimeout(resolve, 200));
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) {
        return;
      }
      size = {width: size.width + width - inner[0], height: size.height + height - inner[1]};
    }
    throw new Error(`MiniBrowser's page did not come to ${width} x ${height}`);
  }

  async goto(url) {
    await this.command(() => this.driver.get(url));
    this.address = url;
  }

  async reload() {
    await this.command(() => this.driver.navigate().refresh());
  }

  // Without compositing, MiniBrowser takes a screenshot at its next paint, which a page that
  // shows a still picture never asks for: meanwhile each canvas puts its first pixel again,
  // unchanged, at every animation frame.
  async screenshot() {
    await this.evaluate(() => {
      window.kelmoRepaint = true;
      const repaint = () => {
        for (const canvas of document.querySelectorAll('canvas')) {
          const context = canvas.getContext('2d');
          context.putImageData(context.getImageData(0, 0, 1, 1), 0, 0);
        }
        if (window.kelmoRepaint) {
          requestAnimationFrame(repaint);
        }
      };
      requestAnimationFrame(repaint);
    });
    const shot = await this.command(() => this.driver.takeScreenshot());
    await this.evaluate(() => {
      window.kelmoRepaint = false;
    });
    return Buffer.from(shot, 'base64');
  }

  async bringToFront() {}

  async close() {
    await this.browser.closePage(this);
  }
}

// A WebKitWebDriver and an X server, ended together; each page is a MiniBrowser window of a
// session of its own. A closed page's session is kept for the next page: starting MiniBrowser
// takes seconds.
export async function launchWebKit() {
  const miniBrowser = miniBrowserPath();
  if (!miniBrowser) {
    throw new Error('MiniBrowser not found (installed by tools/install-deps.sh --tests)');
  }
  const x = await startX();
  const port = await freePort();
  const driverProcess = spawn(process.env.KELMO_WEBKIT_DRIVER || 'WebKitWebDriver',
                              [`--port=${port}`],
                              {
                                // Composited through the software GL of an X server without
                                // a GPU, MiniBrowser shows some 8 frames a second.
                                env: {...process.env, DISPLAY: x.display,
                                      WEBKIT_DISABLE_COMPOSITING_MODE: '1'},
                                stdio: 'ignore',
                              });
  await waitForDriver(port, driverProcess);
  const pages = new Set();
  const idle = []; // sessions of closed pages
  const browser = {
    engine: 'webkit',
    process: () => driverProcess,
    // What works for the pages: the driver, with the MiniBrowsers it starts, and the X server.
    processIds: () => [driverProcess.pid, x.process.pid],
    version: async () => `WebKitGTK MiniBrowser (${path.dirname(miniBrowser)})`,
    newPage: async () => {
      const driver = idle.pop() || await new Builder()
                         .usingServer(`http://127.0.0.1:${port}`)
                         .withCapabilities({
                           browserName: 'MiniBrowser',
                           unhandledPromptBehavior: 'ignore',
                           'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']},
                         })
                         .build();
      // A load that never ends (a page that failed offline) fails its test within a minute,
      // not after WebDriver's five.
      await driver.manage().setTimeouts({script: 60000, pageLoad: 60000});
      const page = new WebKitPage(browser, driver);
      pages.add(page);
      return page;
    },
    closePage: async (page) => {
      pages.delete(page);
      await page.command(() => page.driver.get('about:blank'));
      idle.push(page.driver);
    },
    close: async () => {
      for (const driver of [...idle, ...[...pages].map((page) => page.driver)]) {
        await driver.quit().catch(() => {});
      }
      driverProcess.kill();
      x.process.kill();
    },
  };
  return browser;
}
