// The web display's page side, linked into the program with --js-library.
//
// The page hands the program one configuration object, `Module.pixmora`, before
// the run starts; the display reads only what is written here and never looks up
// the page's elements itself.
//
// Set by the page:
//   canvas      the canvas the screen is drawn into; its key presses are the keys
//   box         the element whose size the screen fills at a whole scale
//               (the canvas's parent when not given)
//   keys        keys to type first: numbers as the display queues them (see
//               PageInstallKeys), strings of typed text, or { pointer: [x, y] }
//               for a press on the canvas pixel x, y
//   stopped     true once the page has switched the run off: it never draws,
//               takes a key or writes again, and waits for ever
//   onFrame()   a frame is in the canvas
//   onCursor(cell)  the text cursor's bar {x, y, width, height, colour} in canvas
//               pixels while a program waits for typed keys, else null
//   onBeep()    the bell rang
//   onScreenText(text)  the text on the screen changed (rows joined by "\n",
//               blank ones left out), for screen readers
//   onEnd(status)   the program ends with this status
//   persist()   writes what the program wrote to the browser's storage;
//               resolves when stored, rejects with the storage's error
// Set by the display:
//   waiting     true while the program waits for a key
//   wake()      ends a wait at once (the page calls it when the box's size changes)
//   removeKeys()  stops listening to the canvas's keys
mergeInto(LibraryManager.library, {
  // The key table comes from the program's own key codes: lines of a key name as
  // the browser names it and its number (256 plus the scan code for an extended
  // key, else its character).
  PageInstallKeys: function(tablePointer) {
    const page = Module.pixmora;
    const special = {};
    for (const line of UTF8ToString(tablePointer).split("\n")) {
      // (No destructuring: Emscripten's minifier breaks it.)
      const fields = line.split(" ");
      if (fields[0]) special[fields[0]] = Number(fields[1]);
    }
    page.keys = page.keys || [];
    const queue = page.keys;
    const onKey = (event) => {
      let key = special[event.key];
      const typed = event.key.length > 0 && Array.from(event.key).length === 1;
      // AltGr arrives as Ctrl+Alt on some systems: the character it types counts.
      const altGr = event.ctrlKey && event.altKey;
      if (key === undefined && typed && (!event.ctrlKey || altGr) && !event.metaKey) key = event.key;
      // Ctrl with a letter gives that letter's control code (Ctrl+A is 1), as
      // the PC keyboard does: Ctrl+Z is 26, Ctrl+Y 25.
      if (key === undefined && event.ctrlKey && !event.altKey && !event.metaKey && /^[a-z]$/i.test(event.key)) {
        key = event.key.toLowerCase().charCodeAt(0) - "a".charCodeAt(0) + 1;
      }
      if (key === undefined) return;
      event.preventDefault();
      if (event.repeat && queue.length > 0) return;
      queue.push(key);
      if (page.wake) page.wake();
    };
    // A press of the pointer (a mouse button, a finger) on the canvas: queued as
    // its canvas pixel, which the display turns into the frame's.
    const onPointer = (event) => {
      if (event.button !== 0) return;
      const shown = page.canvas.getBoundingClientRect();
      const x = Math.floor(((event.clientX - shown.left) * page.canvas.width) / shown.width);
      const y = Math.floor(((event.clientY - shown.top) * page.canvas.height) / shown.height);
      if (x < 0 || y < 0 || x >= page.canvas.width || y >= page.canvas.height) return;
      queue.push({ pointer: [x, y] });
      if (page.wake) page.wake();
    };
    page.canvas.addEventListener("keydown", onKey);
    page.canvas.addEventListener("pointerdown", onPointer);
    page.removeKeys = () => {
      page.canvas.removeEventListener("keydown", onKey);
      page.canvas.removeEventListener("pointerdown", onPointer);
    };
  },

  // The next key: 0 for none, a number as queued, -1 with its UTF-8 text in
  // text, or -2 for a pointer press with its canvas pixel in point[0] and point[1].
  PageNextKey: function(text, size, point) {
    const page = Module.pixmora;
    if (page.stopped) return 0;
    const key = page.keys.shift();
    if (key === undefined) return 0;
    if (typeof key === "number") return key;
    if (typeof key === "object") {
      HEAP32[point >> 2] = key.pointer[0];
      HEAP32[(point >> 2) + 1] = key.pointer[1];
      return -2;
    }
    stringToUTF8(key, text, size);
    return -1;
  },

  PageSetTitle: function(title) {
    document.title = UTF8ToString(title);
  },

  // The largest whole scale at which the frame's picture fits the box, in the
  // device's own pixels.
  PageWholeScale: function(width, height) {
    const page = Module.pixmora;
    const box = page.box || page.canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.floor(Math.min((box.clientWidth * ratio) / width, (box.clientHeight * ratio) / height));
    return Math.max(1, scale);
  },

  PagePutPixels: function(rgba, width, height) {
    const page = Module.pixmora;
    if (page.stopped) return;
    const canvas = page.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // Shown at one CSS pixel per device pixel: the canvas's pixels stay whole.
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = width / ratio + "px";
    canvas.style.height = height / ratio + "px";
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
    if (page.onFrame) page.onFrame();
  },

  PageBeep: function() {
    // A quarter second at 800 Hz, faded in and out so it does not click.
    const page = Module.pixmora;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    if (!page.audio) page.audio = new AudioContext();
    const audio = page.audio;
    const start = Math.max(audio.currentTime, page.bellEnd || 0);
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.frequency.value = 800;
    level.gain.setValueAtTime(0, start);
    level.gain.linearRampToValueAtTime(0.3, start + 0.005);
    level.gain.setValueAtTime(0.3, start + 0.245);
    level.gain.linearRampToValueAtTime(0, start + 0.25);
    tone.connect(level).connect(audio.destination);
    tone.start(start);
    tone.stop(start + 0.25);
    page.bellEnd = start + 0.25;
    if (page.onBeep) page.onBeep();
  },

  // Waits until a key press or the timeout; the page runs meanwhile. A run the
  // page stopped waits for ever.
  PageWaitForKey: function(timeoutMs) {
    // Everything happens inside handleSleep: it is called again when the program
    // resumes, and must find its way back into it.
    const page = Module.pixmora;
    Asyncify.handleSleep((wakeUp) => {
      if (page.keys.length > 0 && !page.stopped) {
        wakeUp();
        return;
      }
      page.waiting = true;
      if (page.stopped) return;
      const timer = setTimeout(() => page.wake(), timeoutMs);
      page.wake = () => {
        clearTimeout(timer);
        page.waiting = false;
        page.wake = null;
        wakeUp();
      };
    });
  },

  PageTextCursor: function(shown, x, y, width, height, colour) {
    const page = Module.pixmora;
    if (page.stopped || !page.onCursor) return;
    page.onCursor(shown ? { x: x, y: y, width: width, height: height, colour: "#" + colour.toString(16).padStart(6, "0") } : null);
  },

  PageScreenText: function(text) {
    const page = Module.pixmora;
    if (!page.stopped && page.onScreenText) page.onScreenText(UTF8ToString(text));
  },

  PageProgramEnds: function(status) {
    const page = Module.pixmora;
    if (page.onEnd) page.onEnd(status);
  },

  // Writes back what the program wrote and waits until it is stored: 0, or the
  // errno of the failure (ENOSPC when the storage is full, else EIO). A stopped
  // run writes nothing more.
  PagePersist: function() {
    const page = Module.pixmora;
    return Asyncify.handleSleep((wakeUp) => {
      if (page.stopped || !page.persist) {
        wakeUp(0);
        return;
      }
      page.persist().then(
        () => wakeUp(0),
        (error) => wakeUp(error && error.name === "QuotaExceededError" ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}}));
    });
  },
});
