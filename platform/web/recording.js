// The page's side of recordings: the end page's "Aufnahme speichern", which downloads the
// recording of the game just played from the module's memory file system, and opening a
// recording to play it back, chosen on the end page or dropped anywhere on the page. A file
// that cannot be played is refused with a German message over the picture, and the page goes
// on as it was.
mergeInto(LibraryManager.library, {
  $kelmoRecording__deps: ['$FS'],
  $kelmoRecording: {
    file: '', // the recording's path in the memory file system
    name: '', // the name it is downloaded under: when the game began
    message: null,
    messageTimer: 0,
    // Larger files are refused before they are read: an hour of play takes under 1 MiB.
    largest: 64 * 1024 * 1024,

    // A German sentence over the picture, until clicked or for half a minute.
    tell: function (text) {
      const message = kelmoRecording.message;
      message.textContent = text;
      message.hidden = text === '';
      clearTimeout(kelmoRecording.messageTimer);
      if (text !== '') {
        kelmoRecording.messageTimer = setTimeout(() => kelmoRecording.tell(''), 30000);
      }
    },

    open: function (file) {
      if (!file) {
        return;
      }
      if (file.size > kelmoRecording.largest) {
        kelmoRecording.tell('Diese Aufnahme kann nicht abgespielt werden: die Datei ist ' +
                            'größer als 64 MiB.');
        return;
      }
      file.arrayBuffer().then((bytes) => {
        const at = Module.ccall('kelmo_web_recording_bytes', 'number', ['number'],
                                [bytes.byteLength]);
        HEAPU8.set(new Uint8Array(bytes), at);
        kelmoRecording.tell(Module.ccall('kelmo_web_open_recording', 'string', [], []));
      }, () => {
        kelmoRecording.tell('Diese Aufnahme kann nicht abgespielt werden: die Datei lässt ' +
                            'sich nicht lesen.');
      });
    },

    save: function () {
      const bytes = FS.readFile(kelmoRecording.file);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.download = kelmoRecording.name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      // The download has taken the bytes once the click has been handled.
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    },

    element: function (tag, text) {
      const made = document.createElement(tag);
      made.textContent = text;
      return made;
    },
  },

  kelmo_recording_start_page__deps: ['$kelmoRecording'],
  kelmo_recording_start_page: function (file) {
    kelmoRecording.file = UTF8ToString(file);
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    kelmoRecording.name = `kelmo-${now.getFullYear()}${two(now.getMonth() + 1)}` +
        `${two(now.getDate())}-${two(now.getHours())}${two(now.getMinutes())}` +
        `${two(now.getSeconds())}.replay`;

    const end = document.getElementById('end');
    const save = kelmoRecording.element('button', 'Aufnahme speichern');
    save.type = 'button';
    save.id = 'save-recording';
    save.addEventListener('click', kelmoRecording.save);
    const choose = kelmoRecording.element('button', 'Aufnahme abspielen …');
    choose.type = 'button';
    choose.id = 'play-recording';
    const chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.accept = '.replay,text/plain';
    chooser.hidden = true;
    chooser.id = 'recording-file';
    chooser.addEventListener('change', () => {
      kelmoRecording.open(chooser.files[0]);
      chooser.value = '';
    });
    choose.addEventListener('click', () => chooser.click());
    for (const button of [save, choose]) {
      button.style.font = 'inherit';
      button.style.marginLeft = '1em';
    }
    end.append(save, choose, chooser);

    const message = kelmoRecording.element('p', '');
    message.id = 'recording-message';
    message.setAttribute('role', 'alert');
    message.hidden = true;
    Object.assign(message.style, {
      position: 'fixed', left: '50%', top: '12%', transform: 'translateX(-50%)', margin: '0',
      maxWidth: '80%', padding: '0.6em 1em', font: '18px sans-serif', color: '#fff',
      background: 'rgba(140, 20, 20, 0.9)', borderRadius: '4px',
    });
    // On the press: the game captures the pointer at its press, and the click then goes to
    // the canvas. Nor does the press reach the game under the message.
    message.addEventListener('pointerdown', (event) => {
      event.stopPropagation();
      kelmoRecording.tell('');
    });
    document.body.append(message);
    kelmoRecording.message = message;

    // A file dragged over the page may be dropped: the browser would otherwise open it itself.
    window.addEventListener('dragover', (event) => {
      if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    });
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      kelmoRecording.open(event.dataTransfer && event.dataTransfer.files[0]);
    });
  },

  kelmo_recording_playback_started__deps: ['$kelmoRecording'],
  kelmo_recording_playback_started: function () {
    document.getElementById('end').hidden = true;
    kelmoRecording.tell('');
  },
});
