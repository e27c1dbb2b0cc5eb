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
    held: null, // 256 bytes, 1 for each key held
    clientX: null, // where the last pointer event was, in window coordinates; null before any
    clientY: null,
    pointerX: 0, // the same point in canvas pixels
    pointerY: 0,
    leftDown: false,
    leftEvent: -1, // the left button's last change since the last take: -1 none, 0 up, 1 down
    blurred: false,
    hidden: false,
    foregroundEvent: -1, // -1 no change, 0 switched away, 1 back
    audio: null,
    placed: null, // the canvas's place in the window, device pixels: {left, top, width, height}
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
      kelmoPage.foregroundEvent = isAway ? 0 : 1;
      if (isAway) {
        // The key and button releases happen elsewhere and are never reported here.
        if (kelmoPage.held) {
          kelmoPage.held.fill(0);
        }
        if (kelmoPage.leftDown) {
          kelmoPage.leftDown = false;
          kelmoPage.leftEvent = 0;
        }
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
      style.left = `${placed.left / ratio}px`;
      style.top = `${placed.top / ratio}px`;
      style.width = `${placed.width / ratio}px`;
      style.height = `${placed.height / ratio}px`;
      kelmoPage.placePointer();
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

  kelmo_page_start_keyboard__deps: ['$kelmoPage'],
  kelmo_page_start_keyboard: function () {
    kelmoPage.held = new Uint8Array(256);
    const onKey = (event) => {
      const set1 = kelmoPage.set1Of.get(event.code);
      if (set1 === undefined) {
        return;
      }
      const down = event.type === 'keydown';
      if (!down || !kelmoPage.away()) {
        kelmoPage.held[set1] = down ? 1 : 0;
      }
      // No scrolling by the arrows, no search by Esc or a typed letter, while playing.
      if (kelmoPage.gameKeys.has(set1)) {
        event.preventDefault();
      }
    };
    kelmoPage.listen('keyboard', window, 'keydown', onKey);
    kelmoPage.listen('keyboard', window, 'keyup', onKey);
    return 1;
  },

  kelmo_page_start_mouse__deps: ['$kelmoPage'],
  kelmo_page_start_mouse: function () {
    // Pointer events carry fractional coordinates, so at any scale the pointer lands in the
    // picture pixel it is over; `buttons` also tells a left press made while another button
    // is held, which sends no pointerdown.
    const onPointer = (event) => {
      kelmoPage.clientX = event.clientX;
      kelmoPage.clientY = event.clientY;
      kelmoPage.placePointer();
      const left = (event.buttons & 1) !== 0;
      if (left !== kelmoPage.leftDown && (!left || !kelmoPage.away())) {
        kelmoPage.leftDown = left;
        kelmoPage.leftEvent = left ? 1 : 0;
      }
      if (event.type === 'pointerdown' && event.isPrimary) {
        // Keeps the release coming when it happens outside the window.
        kelmoPage.canvas.setPointerCapture(event.pointerId);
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

  kelmo_page_window_size: function (width, height) {
    HEAP32[width >> 2] = Math.round(window.innerWidth * window.devicePixelRatio);
    HEAP32[height >> 2] = Math.round(window.innerHeight * window.devicePixelRatio);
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

  // Layout of web_input in backend.cpp: 256 key bytes, two doubles, two 32-bit integers.
  kelmo_page_take_input__deps: ['$kelmoPage'],
  kelmo_page_take_input: function (input) {
    if (kelmoPage.held) {
      HEAPU8.set(kelmoPage.held, input);
    } else {
      HEAPU8.fill(0, input, input + 256);
    }
    HEAPF64[(input + 256) >> 3] = kelmoPage.pointerX;
    HEAPF64[(input + 264) >> 3] = kelmoPage.pointerY;
    HEAP32[(input + 272) >> 2] = kelmoPage.leftEvent;
    HEAP32[(input + 276) >> 2] = kelmoPage.foregroundEvent;
    kelmoPage.leftEvent = -1;
    kelmoPage.foregroundEvent = -1;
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
