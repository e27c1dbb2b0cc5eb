// Gamepads for a page in a browser that cannot attach a real one: installed before the page
// loads, navigator.getGamepads gives standard-mapped pads built on the real Gamepad
// prototypes, whose buttons and sticks a test sets through window.testPads, announced by
// gamepadconnected.
export function installPads() {
  const pads = [null, null, null, null];
  const make = (index) => {
    const buttons = Array.from({length: 17}, () => {
      const now = {pressed: false, value: 0};
      return Object.create(GamepadButton.prototype, {
        pressed: {get: () => now.pressed},
        touched: {get: () => now.pressed},
        value: {get: () => now.value},
        now: {value: now},
      });
    });
    const axes = [0, 0, 0, 0];
    return Object.create(Gamepad.prototype, {
      id: {value: `Testpad ${index} (STANDARD GAMEPAD)`},
      index: {value: index},
      connected: {value: true},
      mapping: {value: 'standard'},
      timestamp: {get: () => performance.now()},
      buttons: {value: buttons},
      axes: {get: () => axes.slice()},
      stickAxes: {value: axes},
    });
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {value: () => pads.slice()});
  window.testPads = {
    plug(index) {
      pads[index] = make(index);
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug(index) {
      pads[index] = null;
      window.dispatchEvent(new Event('gamepaddisconnected'));
    },
    press(index, button, down) {
      pads[index].buttons[button].now.pressed = down;
      pads[index].buttons[button].now.value = down ? 1 : 0;
    },
    stick(index, axis, value) {
      pads[index].stickAxes[axis] = value;
    },
  };
}
