// The page side of the web face: the canvas, the listeners whose findings the game takes once a
// frame (platform/web/backend.cpp), message boxes and the end line. Everything runs on the
// page's one thread, between animation frames.
mergeInto(LibraryManager.library, {
  $kelmoPage: {
    canvas: null,
    context: null,
    rgba: 0, // where the canvas's RGBA pixels lie in the module's memory
    picture: null, // ImageData over them
    // Made when first needed: a library object's members are written out as plain data.
    set1Of: null, // KeyboardEvent.code -> set-1 scan code
    gameKeys: null, // the set-1 codes whose browser defaults are suppressed
    held: null, // 256 bytes, 1 for each key held on the keyboard
    pressed: null, // 256 bytes, 1 for each key that went down since the last take
    fingerHeld: null, // 256 counts: how many fingers hold each key on the on-screen controls
    fingers: null, // pointerId -> the set-1 codes held by a finger on the controls
    pointerFinger: null, // the pointerId of the finger that is the pointer, if one is down
    touchScreen: false, // on-screen controls are shown
    fullScreenAsked: false,
    padsPressed: null, // Gamepad.index -> standard buttons that went down since the last take
    clientX: null, // where the last pointer event was, in window coordinates; null before any
    clientY: null,
    pointerX: 0, // the same point in canvas pixels
    pointerY: 0,
    pointerMoved: false,
    leftDown: false,
    leftPressed: false, // the left button went down since the last take
    leftEvent: -1, // the left button's last change since the last take: -1 none, 0 up, 1 down
    blurred: false,
    hidden: false,
    foregroundEvent: -1, // -1 no change, 0 switched away, 1 back, 2 away and back again
    audio: null,
    placed: null, // the canvas's place in the picture's area, device pixels: {left, top, width, height}
    area: {left: 0, top: 0}, // where the picture's area lies in the window, device pixels
    coarse: null, // the media query of a touch screen
    listeners: {}, // facility name -> [target, type, handler, options]

    listen: function (facility, target, type, handler, options) {
      target.addEventListener(type, handler, options);
      (kelmoPage.listeners[facility] = kelmoPage.listeners[facility] || []).push([
        target, type, handler, options]);
    },

    unlisten: function (facility) {
      for (const listener of kelmoPage.listeners[facility] || []) {
        listener[0].removeEventListener(listener[1], listener[2], listener[3]);
      }
      delete kelmoPage.listeners[facility];
    },

    away: function () {
      return kelmoPage.blurred || kelmoPage.hidden;
    },

    noteForeground: function (change) {
      const wasAway = kelmoPage.away();
      change();
      const isAway = kelmoPage.away();
      if (isAway === wasAway) {
        return;
      }
      kelmoPage.foregroundEvent = isAway ? 0 : kelmoPage.foregroundEvent === 0 ? 2 : 1;
      if (isAway) {
        // What the game sees of the time away is the game's rule; the page only forgets the
        // fingers and the button, whose lifting happens elsewhere, so that the next touch or
        // press counts.
        if (kelmoPage.fingers) {
          kelmoPage.fingerHeld.fill(0);
          kelmoPage.fingers.clear();
        }
        kelmoPage.pointerFinger = null;
        kelmoPage.leftDown = false;
      }
    },

    // The canvas where the game placed it, in device pixels. Called again when the page is
    // zoomed, which can change the pixel ratio and leave the window's device pixels as they were.
    showPlaced: function () {
      const placed = kelmoPage.placed;
      if (!placed) {
        return;
      }
      const ratio = window.devicePixelRatio;
      const style = kelmoPage.canvas.style;
      style.left = `${(kelmoPage.area.left + placed.left) / ratio}px`;
      style.top = `${(kelmoPage.area.top + placed.top) / ratio}px`;
      style.width = `${placed.width / ratio}px`;
      style.height = `${placed.height / ratio}px`;
      kelmoPage.placePointer();
      kelmoPage.placeControls();
    },

    // The on-screen controls' unit in CSS pixels, the side of a direction or action button:
    // never below 50 (about 9 mm), larger on larger screens.
    controlUnit: function () {
      const shorter = Math.min(window.innerWidth, window.innerHeight);
      return Math.max(50, Math.min(60, Math.floor(shorter / 7.6)));
    },

    // What of the window no notch, rounded corner or home indicator covers, in CSS pixels.
    safeArea: function () {
      const probe = document.getElementById('safe-area');
      return probe ? probe.getBoundingClientRect() :
          {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
    },

    // Where the picture may lie in the window, in device pixels: all of it; on a touch screen
    // what the controls leave free, beside it in landscape and below it in portrait, with room
    // for them inside the safe area.
    pictureArea: function () {
      const ratio = window.devicePixelRatio;
      const width = Math.round(window.innerWidth * ratio);
      const height = Math.round(window.innerHeight * ratio);
      kelmoPage.touchScreen = navigator.maxTouchPoints > 0 ||
          (kelmoPage.coarse !== null && kelmoPage.coarse.matches);
      if (!kelmoPage.touchScreen) {
        return {left: 0, top: 0, width, height};
      }
      const unit = kelmoPage.controlUnit();
      const safe = kelmoPage.safeArea();
      if (width >= height) {
        // Where the bars beside the picture are wide enough this changes nothing.
        const inset = Math.max(safe.left, window.innerWidth - safe.right);
        const side = Math.round((inset + 3.3 * unit) * ratio);
        return {left: side, top: 0, width: Math.max(0, width - 2 * side), height};
      }
      // At the top, as wide as the window; everything below it is the controls'.
      const top = Math.round(safe.top * ratio);
      const below = Math.round((5.2 * unit + window.innerHeight - safe.bottom) * ratio);
      return {
        left: 0,
        top,
        width,
        height: Math.max(0, Math.min(height - top - below, Math.floor(width * 1050 / 1400))),
      };
    },

    // The controls in the black beside the picture (landscape) or below it (portrait).
    placeControls: function () {
      const controls = document.getElementById('controls');
      if (!controls) {
        return;
      }
      controls.hidden = !kelmoPage.touchScreen || !kelmoPage.placed;
      if (controls.hidden) {
        return;
      }
      const unit = kelmoPage.controlUnit();
      controls.style.setProperty('--u', `${unit}px`);
      const picture = kelmoPage.canvas.getBoundingClientRect();
      const width = window.innerWidth;
      const height = window.innerHeight;
      const gap = Math.round(0.3 * unit);
      const pad = 3 * unit;
      const menu = document.getElementById('menu-button').getBoundingClientRect();
      const put = (id, left, top) => {
        const style = document.getElementById(id).style;
        style.left = `${Math.round(left)}px`;
        style.top = `${Math.round(top)}px`;
      };
      const safe = kelmoPage.safeArea();
      if (width >= height) {
        const leftBar = (safe.left + picture.left) / 2;
        const rightBar = (picture.right + safe.right) / 2;
        put('menu-button', leftBar - menu.width / 2, safe.top + gap);
        const padTop =
            Math.max(safe.top + gap + menu.height + gap, (safe.top + safe.bottom - pad) / 2);
        put('dpad', leftBar - pad / 2, padTop);
        put('actions', rightBar - pad / 2, padTop);
      } else {
        const padTop = Math.max(picture.bottom + gap + menu.height + gap,
                                (picture.bottom + safe.bottom - pad) / 2);
        put('menu-button', (safe.left + safe.right - menu.width) / 2, padTop - gap - menu.height);
        put('dpad', safe.left + gap, padTop);
        put('actions', safe.right - gap - pad, padTop);
      }
    },

    // The set-1 codes of the keys that the controls hold at a point of the window: on the
    // direction pad by its third across and down (a corner holds both its neighbours, walking
    // diagonally), on any other control its key. null where no control is.
    keysAt: function (x, y) {
      const element = document.elementFromPoint(x, y);
      const dpad = element && element.closest('#dpad');
      if (dpad) {
        const box = dpad.getBoundingClientRect();
        const column = Math.floor(3 * (x - box.left) / box.width);
        const row = Math.floor(3 * (y - box.top) / box.height);
        const held = [column === 0 && 'left', column === 2 && 'right', row === 0 && 'up',
                      row === 2 && 'down'];
        return held.filter((place) => place).map((place) => kelmoPage.set1Of.get(
            dpad.querySelector(`[data-place="${place}"]`).dataset.key));
      }
      const control = element && element.closest('#controls [data-key]');
      return control ? [kelmoPage.set1Of.get(control.dataset.key)] : null;
    },

    // What one finger (or a mouse button) on the controls holds now.
    holdByFinger: function (id, codes) {
      if (kelmoPage.away()) {
        codes = [];
      }
      const before = kelmoPage.fingers.get(id) || [];
      for (const code of before) {
        if (!codes.includes(code)) {
          --kelmoPage.fingerHeld[code];
        }
      }
      for (const code of codes) {
        if (!before.includes(code)) {
          ++kelmoPage.fingerHeld[code];
          kelmoPage.pressed[code] = 1;
        }
      }
      kelmoPage.fingers.set(id, codes);
      for (const control of document.querySelectorAll('#controls [data-key]')) {
        control.classList.toggle(
            'held', kelmoPage.fingerHeld[kelmoPage.set1Of.get(control.dataset.key)] > 0);
      }
    },

    setLeft: function (down) {
      if (down !== kelmoPage.leftDown && (!down || !kelmoPage.away())) {
        kelmoPage.leftDown = down;
        kelmoPage.leftEvent = down ? 1 : 0;
        kelmoPage.leftPressed = kelmoPage.leftPressed || down;
      }
    },

    // Landscape where the browser allows it: only inside full screen, which only a user's
    // touch may ask for.
    askFullScreen: function () {
      if (kelmoPage.fullScreenAsked) {
        return;
      }
      kelmoPage.fullScreenAsked = true;
      const root = document.documentElement;
      if (!root.requestFullscreen || document.fullscreenElement) {
        return;
      }
      root.requestFullscreen({navigationUI: 'hide'})
          .then(() => screen.orientation.lock('landscape'))
          .catch(() => {});
    },

    // The standard-mapped pads now, first one first; each one's held buttons are also
    // remembered as pressed until the next take, so a press between two takes is still seen.
    pollPads: function () {
      const found = [];
      const all = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const pad of all) {
        if (!pad || !pad.connected || pad.mapping !== 'standard') {
          continue;
        }
        let held = 0;
        pad.buttons.forEach((button, index) => {
          if (button.pressed && index < 32) {
            held |= 1 << index;
          }
        });
        kelmoPage.padsPressed.set(pad.index, (kelmoPage.padsPressed.get(pad.index) | 0) | held);
        found.push({pad, held});
      }
      return found;
    },

    // The pointer in canvas pixels, fractions kept: the game finds the picture pixel under it.
    // Points beside the canvas come out below 0 or beyond its size.
    placePointer: function () {
      if (kelmoPage.clientX === null) {
        return;
      }
      const canvas = kelmoPage.canvas;
      const box = canvas.getBoundingClientRect();
      if (!(box.width > 0 && box.height > 0)) {
        return;
      }
      kelmoPage.pointerX = (kelmoPage.clientX - box.left) * canvas.width / box.width;
      kelmoPage.pointerY = (kelmoPage.clientY - box.top) * canvas.height / box.height;
      kelmoPage.pointerMoved = true;
    },
  },

  kelmo_page_start_display__deps: ['$kelmoPage'],
  kelmo_page_start_display: function () {
    const canvas = document.getElementById('game');
    const context = canvas && canvas.getContext('2d', {alpha: false});
    if (!context) {
      return 0;
    }
    kelmoPage.canvas = canvas;
    kelmoPage.context = context;
    kelmoPage.coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
    // No long-press menu on the picture or the controls.
    kelmoPage.listen('display', window, 'contextmenu', (event) => event.preventDefault());
    kelmoPage.listen('display', window, 'resize', kelmoPage.showPlaced);
    kelmoPage.listen('display', window, 'blur', () => kelmoPage.noteForeground(() => {
      kelmoPage.blurred = true;
    }));
    kelmoPage.listen('display', window, 'focus', () => kelmoPage.noteForeground(() => {
      kelmoPage.blurred = false;
    }));
    kelmoPage.listen('display', document, 'visibilitychange', () => kelmoPage.noteForeground(
        () => {
          kelmoPage.hidden = document.visibilityState === 'hidden';
        }));
    return 1;
  },

  kelmo_page_stop_display__deps: ['$kelmoPage'],
  kelmo_page_stop_display: function () {
    kelmoPage.unlisten('display');
  },

  kelmo_page_add_key__deps: ['$kelmoPage'],
  kelmo_page_add_key: function (code, set1, gameKey) {
    if (!kelmoPage.set1Of) {
      kelmoPage.set1Of = new Map();
      kelmoPage.gameKeys = new Set();
    }
    kelmoPage.set1Of.set(UTF8ToString(code), set1);
    if (gameKey) {
      kelmoPage.gameKeys.add(set1);
    }
  },

  // The controls name a pad's places; the game tells which key each holds.
  kelmo_page_set_control: function (place, code) {
    const selector = `#controls [data-place="${UTF8ToString(place)}"]`;
    for (const control of document.querySelectorAll(selector)) {
      control.dataset.key = UTF8ToString(code);
    }
  },

  kelmo_page_start_keyboard__deps: ['$kelmoPage'],
  kelmo_page_start_keyboard: function () {
    kelmoPage.held = new Uint8Array(256);
    kelmoPage.pressed = new Uint8Array(256);
    kelmoPage.fingerHeld = new Uint8Array(256);
    kelmoPage.fingers = new Map();
    kelmoPage.padsPressed = new Map();
    const onKey = (event) => {
      const set1 = kelmoPage.set1Of.get(event.code);
      if (set1 === undefined) {
        return;
      }
      const down = event.type === 'keydown';
      if (!down) {
        kelmoPage.held[set1] = 0;
      } else if (event.repeat) {
        // A repeat is no press: a key pressed while another page or program had the keyboard
        // stays unseen until it is pressed again.
      } else if (!kelmoPage.away()) {
        kelmoPage.pressed[set1] = 1;
        kelmoPage.held[set1] = 1;
      }
      // No scrolling by the arrows, no search by Esc or a typed letter, while playing.
      if (kelmoPage.gameKeys.has(set1)) {
        event.preventDefault();
      }
    };
    kelmoPage.listen('keyboard', window, 'keydown', onKey);
    kelmoPage.listen('keyboard', window, 'keyup', onKey);
    // Polled with every take; a pad plugged in or out is also polled at once.
    const onPad = () => kelmoPage.pollPads();
    kelmoPage.listen('keyboard', window, 'gamepadconnected', onPad);
    kelmoPage.listen('keyboard', window, 'gamepaddisconnected', onPad);
    return 1;
  },

  kelmo_page_start_mouse__deps: ['$kelmoPage'],
  kelmo_page_start_mouse: function () {
    // Pointer events carry fractional coordinates, so at any scale the pointer lands in the
    // picture pixel it is over. A finger or a button that comes down on an on-screen control
    // holds keys there until it is lifted; one other finger is the pointer and the left button.
    const onPointer = (event) => {
      const id = event.pointerId;
      const lifted = event.type === 'pointerup' || event.type === 'pointercancel';
      if (event.type === 'pointerdown' && kelmoPage.touchScreen && kelmoPage.fingers &&
          kelmoPage.keysAt(event.clientX, event.clientY) !== null) {
        kelmoPage.fingers.set(id, []);
      }
      if (kelmoPage.fingers && kelmoPage.fingers.has(id)) {
        kelmoPage.holdByFinger(
            id, lifted ? [] : kelmoPage.keysAt(event.clientX, event.clientY) || []);
        if (lifted) {
          kelmoPage.fingers.delete(id);
        }
      } else if (event.pointerType === 'touch') {
        if (event.type === 'pointerdown' && kelmoPage.pointerFinger === null) {
          kelmoPage.pointerFinger = id;
        }
        if (id !== kelmoPage.pointerFinger) {
          return;
        }
        if (lifted) {
          kelmoPage.pointerFinger = null;
        }
        kelmoPage.clientX = event.clientX;
        kelmoPage.clientY = event.clientY;
        kelmoPage.placePointer();
        kelmoPage.setLeft(!lifted);
      } else {
        kelmoPage.clientX = event.clientX;
        kelmoPage.clientY = event.clientY;
        kelmoPage.placePointer();
        // `buttons` also tells a left press made while another button is held, which sends no
        // pointerdown.
        kelmoPage.setLeft((event.buttons & 1) !== 0);
        if (event.type === 'pointerdown' && event.isPrimary) {
          // Keeps the release coming when it happens outside the window.
          kelmoPage.canvas.setPointerCapture(event.pointerId);
        }
      }
      if (lifted && event.pointerType === 'touch') {
        kelmoPage.askFullScreen();
      }
    };
    for (const type of ['pointermove', 'pointerdown', 'pointerup', 'pointercancel']) {
      kelmoPage.listen('mouse', window, type, onPointer);
    }
    return 1;
  },

  kelmo_page_stop_keyboard__deps: ['$kelmoPage'],
  kelmo_page_stop_keyboard: function () {
    kelmoPage.unlisten('keyboard');
    kelmoPage.held = null;
    kelmoPage.pressed = null;
    kelmoPage.fingerHeld = null;
    kelmoPage.fingers = null;
  },

  kelmo_page_stop_mouse__deps: ['$kelmoPage'],
  kelmo_page_stop_mouse: function () {
    kelmoPage.unlisten('mouse');
  },

  // Held, never played: created and paused at once, as an audio device is opened and left idle.
  kelmo_page_start_sound__deps: ['$kelmoPage'],
  kelmo_page_start_sound: function () {
    try {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      kelmoPage.audio = new AudioContext();
      kelmoPage.audio.suspend().catch(() => {});
      return 1;
    } catch (error) {
      console.error('Der Kelmo: no audio context:', error);
      return 0;
    }
  },

  kelmo_page_stop_sound__deps: ['$kelmoPage'],
  kelmo_page_stop_sound: function () {
    if (kelmoPage.audio) {
      kelmoPage.audio.close().catch(() => {});
      kelmoPage.audio = null;
    }
  },

  kelmo_page_open__deps: ['$kelmoPage'],
  kelmo_page_open: function (title) {
    document.title = UTF8ToString(title);
    // The game draws its own pointer.
    kelmoPage.canvas.style.cursor = 'none';
    return 1;
  },

  kelmo_page_picture_area__deps: ['$kelmoPage'],
  kelmo_page_picture_area: function (width, height) {
    const area = kelmoPage.pictureArea();
    if (area.left !== kelmoPage.area.left || area.top !== kelmoPage.area.top) {
      kelmoPage.area = {left: area.left, top: area.top};
      kelmoPage.showPlaced();
    }
    HEAP32[width >> 2] = area.width;
    HEAP32[height >> 2] = area.height;
  },

  kelmo_page_place_canvas__deps: ['$kelmoPage'],
  kelmo_page_place_canvas: function (rgba, width, height, left, top, shownWidth, shownHeight) {
    const canvas = kelmoPage.canvas;
    kelmoPage.rgba = rgba;
    kelmoPage.picture = null;
    // Setting the size clears the canvas, even to the same size.
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    kelmoPage.placed = {left, top, width: shownWidth, height: shownHeight};
    kelmoPage.showPlaced();
  },

  kelmo_page_hidden: function () {
    return document.visibilityState === 'hidden' ? 1 : 0;
  },

  kelmo_page_close__deps: ['$kelmoPage'],
  kelmo_page_close: function () {
    // The last picture stays on the canvas; only the system pointer comes back.
    kelmoPage.picture = null;
    kelmoPage.canvas.style.cursor = '';
    kelmoPage.touchScreen = false;
    kelmoPage.placeControls();
  },

  kelmo_page_put__deps: ['$kelmoPage'],
  kelmo_page_put: function (x, y, width, height) {
    // A view of the module's memory; made again when the memory has grown, which replaces it.
    if (!kelmoPage.picture || kelmoPage.picture.data.buffer !== HEAPU8.buffer) {
      const canvas = kelmoPage.canvas;
      kelmoPage.picture = new ImageData(
          new Uint8ClampedArray(HEAPU8.buffer, kelmoPage.rgba, canvas.width * canvas.height * 4),
          canvas.width, canvas.height);
    }
    kelmoPage.context.putImageData(kelmoPage.picture, 0, 0, x, y, width, height);
  },

  // Layout of web_input in backend.cpp: 256 key bytes held, 256 pressed, two doubles, five
  // 32-bit integers, then four pads of two 32-bit masks and five floats.
  kelmo_page_take_input__deps: ['$kelmoPage'],
  kelmo_page_take_input: function (input) {
    for (let code = 0; code < 256; ++code) {
      HEAPU8[input + code] = kelmoPage.held &&
          (kelmoPage.held[code] || kelmoPage.fingerHeld[code] > 0) ? 1 : 0;
    }
    if (kelmoPage.pressed) {
      HEAPU8.set(kelmoPage.pressed, input + 256);
      kelmoPage.pressed.fill(0);
    } else {
      HEAPU8.fill(0, input + 256, input + 512);
    }
    HEAPF64[(input + 512) >> 3] = kelmoPage.pointerX;
    HEAPF64[(input + 520) >> 3] = kelmoPage.pointerY;
    HEAP32[(input + 528) >> 2] = kelmoPage.pointerMoved ? 1 : 0;
    HEAP32[(input + 532) >> 2] = kelmoPage.leftEvent;
    HEAP32[(input + 536) >> 2] = kelmoPage.leftPressed ? 1 : 0;
    HEAP32[(input + 540) >> 2] = kelmoPage.foregroundEvent;
    kelmoPage.pointerMoved = false;
    kelmoPage.leftEvent = -1;
    kelmoPage.leftPressed = false;
    kelmoPage.foregroundEvent = -1;

    const pads = kelmoPage.padsPressed ? kelmoPage.pollPads().slice(0, 4) : [];
    HEAP32[(input + 544) >> 2] = pads.length;
    pads.forEach((found, at) => {
      const pad = found.pad;
      const base = input + 548 + 28 * at;
      HEAPU32[base >> 2] = found.held;
      HEAPU32[(base + 4) >> 2] = kelmoPage.padsPressed.get(pad.index);
      for (let axis = 0; axis < 4; ++axis) {
        HEAPF32[(base + 8 + 4 * axis) >> 2] = pad.axes[axis] || 0;
      }
      HEAPF32[(base + 24) >> 2] = pad.buttons[7] ? pad.buttons[7].value : 0;
    });
    if (kelmoPage.padsPressed) {
      kelmoPage.padsPressed.clear();
    }
  },

  kelmo_page_local_time: function (year, month, day, hour, minute, second) {
    const now = new Date();
    HEAP32[year >> 2] = now.getFullYear();
    HEAP32[month >> 2] = now.getMonth() + 1;
    HEAP32[day >> 2] = now.getDate();
    HEAP32[hour >> 2] = now.getHours();
    HEAP32[minute >> 2] = now.getMinutes();
    HEAP32[second >> 2] = now.getSeconds();
  },

  kelmo_page_alert: function (title, text) {
    window.alert(UTF8ToString(title) + '\n\n' + UTF8ToString(text));
  },

  kelmo_page_show_end: function () {
    document.getElementById('end').hidden = false;
  },
});
