// The page around the programs: holds the picture folder for this browser
// (one tab at a time, by a Web Lock), starts the editor or the creator, one run
// at a time, each a fresh instance of the WebAssembly program over the folder
// kept in the browser's storage, and offers the folder's files.
//
// Every failure ends as a sentence on the page (`Say`), never only in the console.
import { StoredFolder } from "./stored_folder.js";

const kFolder = "/pictures";
const kSamples = ["HAUS.PXM", "FARBEN.PXM", "REGENBOG.PXM"];
// A file in the folder that says the samples were put there once.
const kSamplesMarker = ".samples";
// The one lock of the folder: the tab holding it is the only one that runs a
// program or writes.
const kFolderLock = "pixmora-folder";
// The programs' own files in the folder, which are no pictures to open.
const kOwnFiles = ["NEWLINE.DAT", "NEWLINE.BAK", "TEST.DAT", "ERROR.DAT"];
// The longest name the file systems of the native programs take, in UTF-8 bytes.
const kNameBytes = 255;
// The text cursor blinks: on for half a period, off for the other, as in the window.
const kCursorBlinkMs = 270;

const element = (id) => document.getElementById(id);
const canvas = element("screen");
const view = {
  state: element("state"),
  notice: element("notice"),
  files: element("files"),
  restart: element("restart"),
  takeOver: element("take-over"),
  cursor: element("cursor"),
  clash: element("clash"),
  touchKeys: element("touchkeys"),
  typingRow: element("typing-row"),
  typing: element("typing"),
};
// Held, an arrow repeats: after this long, then this often.
const kRepeatDelayMs = 400;
const kRepeatMs = 60;

// The page's one state.
const state = {
  compiled: null,      // a promise of the compiled program
  folder: null,        // the stored folder, once this tab holds the lock
  module: null,        // the program instance of the last run
  run: null,           // its configuration object (the display's side of it)
  uploading: 0,        // uploads under way
  starting: true,      // until the first run waits for a key, or the page knows it cannot run one
  running: false,
  lastArguments: ["pxedit"],
  endStatus: null,     // the status of the last run once it ended and its files are stored
  messages: [],        // what the last run wrote on its standard error
  cursorCell: null,    // the text cursor in canvas pixels, with its colour; null: hidden
  cursorTimer: null,
  listed: null,        // the names the file list shows
  worker: null,        // the exports' worker, once one was asked for
  jobs: new Map(),     // its jobs under way, by number
  lastJob: 0,
};

function Say(text) {
  view.notice.textContent = text;
  view.notice.hidden = text === "";
}

const Reason = (error) => (error && error.message) || String(error);

// The program, compiled once; every run instantiates it anew. A host that sends
// it as another type than application/wasm refuses the streaming compiler: then
// it is compiled from its bytes.
function Compile() {
  const url = "pixmora.wasm";
  const fromBytes = async () => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
  };
  if (!WebAssembly.compileStreaming) return fromBytes();
  return WebAssembly.compileStreaming(fetch(url)).catch(fromBytes);
}

function Instantiate(wasm) {
  return (imports, done) => {
    WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm), (error) => {
      Say(`Das Programm ließ sich nicht starten: ${Reason(error)}`);
    });
    return {};
  };
}

function BlinkCursor() {
  clearTimeout(state.cursorTimer);
  state.cursorTimer = null;
  const cell = state.cursorCell;
  if (!cell) {
    view.cursor.hidden = true;
    return;
  }
  // The canvas's pixels are shown at the device's pixels, not CSS pixels.
  const across = canvas.clientWidth / canvas.width;
  const down = canvas.clientHeight / canvas.height;
  Object.assign(view.cursor.style, {
    left: `${canvas.offsetLeft + canvas.clientLeft + cell.x * across}px`,
    top: `${canvas.offsetTop + canvas.clientTop + cell.y * down}px`,
    width: `${cell.width * across}px`,
    height: `${cell.height * down}px`,
    background: cell.colour,
  });
  const now = performance.now();
  view.cursor.hidden = Math.floor(now / kCursorBlinkMs) % 2 !== 0;
  state.cursorTimer = setTimeout(BlinkCursor, kCursorBlinkMs - (now % kCursorBlinkMs));
}

function ShowCursor(cell) {
  state.cursorCell = cell;
  BlinkCursor();
}

// A key as the canvas would take it from the keyboard: the display reads it
// from the canvas's key events, so a touch key is a key event there.
function PressKey(key, ctrlKey = false) {
  canvas.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey, bubbles: true, cancelable: true }));
}

// The touch keys are in the page itself (so nothing moves when they appear):
// each button's data-key is the key's name as the keyboard gives it, data-ctrl
// adds Ctrl, data-repeat makes it go on while held.
function WireTouchKeys() {
  for (const button of view.touchKeys.querySelectorAll("button")) {
    const key = button.dataset.key;
    const ctrl = button.dataset.ctrl !== undefined;
    if (button.dataset.repeat === undefined) {
      button.onclick = () => PressKey(key, ctrl);
      continue;
    }
    // An arrow goes on while held, as a held key repeats.
    let timer = null;
    const stop = () => {
      clearTimeout(timer);
      timer = null;
    };
    const again = (delay) => {
      timer = setTimeout(() => {
        PressKey(key);
        again(kRepeatMs);
      }, delay);
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      stop();
      PressKey(key);
      again(kRepeatDelayMs);
    });
    for (const end of ["pointerup", "pointercancel", "pointerleave"]) button.addEventListener(end, stop);
    // From the keyboard (Enter or Space on the button), one press.
    button.addEventListener("click", (event) => { if (event.detail === 0) PressKey(key); });
  }
}

// The text field hands what is typed into it to the program as typed keys.
function WireTyping() {
  view.typing.addEventListener("beforeinput", (event) => {
    if (event.inputType === "deleteContentBackward") {
      event.preventDefault();
      PressKey("Backspace");
    }
  });
  view.typing.addEventListener("input", (event) => {
    if (event.isComposing) return;
    for (const character of view.typing.value) PressKey(character);
    view.typing.value = "";
  });
  view.typing.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      PressKey("Enter");
    }
  });
}

const FolderMount = (module) => module.FS.lookupPath(kFolder).node.mount;

// Writes back what changed in the folder of the last run; a refusal is said.
function Persist() {
  if (!state.module) return Promise.resolve();
  return state.module.PIXFS.Persist(FolderMount(state.module), false).catch((error) => {
    StorageRefused(error);
    throw error;
  });
}

function StorageRefused(error) {
  const why = error && error.name === "QuotaExceededError" ? "der Speicher ist voll" : Reason(error);
  Say(`Der Browser hat das Speichern verweigert (${why}): die letzte Änderung ist nicht gespeichert. Laden Sie Ihre Bilder herunter.`);
}

const kEndWords = {
  0: "Das Programm ist beendet.",
  1: "Das Programm endete mit einem Fehler (Status 1).",
  2: "Das Programm konnte nicht laufen (Status 2).",
  3: "Das Programm wurde abgeschaltet (Status 3).",
};

function Stop() {
  if (!state.run || !state.running) return;
  // Like switching the machine off: the run is left where it waits and never
  // woken again; what it wrote is already stored.
  state.run.stopped = true;
  if (state.run.removeKeys) state.run.removeKeys();
  state.running = false;
  ShowCursor(null);
}

// Starts a program: ["pxedit"], ["pxedit", PICTURE] or ["pxnew"]; keys, when
// given, are typed first.
async function Start(programArguments, keys = []) {
  if (!state.folder) {
    Say("Die Bilder sind in einem anderen Tab geöffnet: dort weiterzeichnen, oder ihn schließen und hier übernehmen.");
    return;
  }
  Stop();
  state.starting = true;
  state.endStatus = null;
  state.messages = [];
  state.lastArguments = programArguments;
  view.restart.hidden = true;
  view.state.textContent = programArguments[0] === "pxnew" ? "Neues Bild" : "Editor";
  try {
    const wasm = await state.compiled;
    // The new run reads the folder from the storage: what the last one (or an
    // upload) wrote must be there first.
    await Persist();
    const files = await state.folder.Load();
    const run = {
      canvas,
      box: element("screenbox"),
      keys: [...keys],
      stopped: false,
      onCursor: ShowCursor,
      onScreenText: (text) => { element("screen-text").textContent = text; },
      onFrame: () => {
        canvas.classList.remove("waiting");
        if (run.onPresent) run.onPresent();
      },
      onEnd: (status) => Ended(module, status),
      waiting: false,
      persist: () => Persist().finally(ListFiles),
    };
    const module = {
      arguments: programArguments,
      pixmora: run,
      noExitRuntime: false,
      print: (text) => console.log(text),
      printErr: (text) => { console.warn(text); if (module === state.module) state.messages.push(text); },
      instantiateWasm: Instantiate(wasm),
      preRun: [(m) => {
        m.FS.mkdir(kFolder);
        m.FS.mount(m.PIXFS, { store: state.folder, files }, kFolder);
        m.FS.chdir(kFolder);
      }],
      onExit: (status) => Ended(module, status),
      onAbort: (what) => Say(`Das Programm ist abgebrochen: ${what}`),
    };
    state.module = module;
    state.run = run;
    state.running = true;
    await createPixmora(module);
    ListFiles();
    canvas.focus();
  } catch (error) {
    state.running = false;
    view.state.textContent = "Das Programm ließ sich nicht starten.";
    Say(`Das Programm ließ sich nicht laden: ${Reason(error)}`);
  } finally {
    state.starting = false;
  }
}

function Ended(module, status) {
  if (module !== state.module || !state.running) return;
  state.running = false;
  state.run.stopped = true;
  if (state.run.removeKeys) state.run.removeKeys();
  ShowCursor(null);
  const words = kEndWords[status] || `Das Programm endete mit Status ${status}.`;
  Persist().catch(() => {}).then(() => {
    view.state.textContent = state.messages.length > 0 ? `${words} ${state.messages.join(" ")}` : words;
    view.restart.hidden = false;
    ListFiles();
    state.endStatus = status;
  });
}

// The exports are made in a worker (export_worker.js), one after the other, so
// the page answers keys meanwhile.
function RunInWorker(message, transfer = []) {
  if (!state.worker) {
    state.worker = new Worker("export_worker.js");
    state.worker.onmessage = ({ data }) => {
      const job = state.jobs.get(data.id);
      state.jobs.delete(data.id);
      if (data.error !== undefined) job.reject(new Error(data.error));
      else job.resolve(data);
    };
    state.worker.onerror = (event) => {
      for (const job of state.jobs.values()) job.reject(new Error(event.message || "Der Exporter ist abgebrochen."));
      state.jobs.clear();
      state.worker = null;
    };
  }
  const id = ++state.lastJob;
  return new Promise((resolve, reject) => {
    state.jobs.set(id, { resolve, reject });
    state.worker.postMessage({ id, ...message }, transfer);
  });
}

// The export options as pxrender takes them: --scale (0, the mode's own size),
// --frames and --seconds.
function ExportOptions() {
  const number = (id) => Number(element(id).value);
  const options = { scale: number("png-scale"), frames: number("gif-frames"), seconds: number("gif-seconds"), gifScale: number("gif-scale") };
  if (!Number.isInteger(options.frames) || options.frames < 1 || options.frames > 100000) throw new Error("Der Zeitraffer braucht 1 bis 100000 Bilder.");
  if (!(options.seconds > 0 && options.seconds <= 3600)) throw new Error("Der Zeitraffer dauert mehr als 0 und höchstens 3600 Sekunden.");
  return options;
}

// pxrender's PNG ("png") or GIF timelapse ("gif") of a picture, downloaded; it
// stays out of the folder.
async function ExportPicture(name, job) {
  const options = ExportOptions();
  const wasm = await state.compiled;
  const picture = state.module.FS.readFile(`${kFolder}/${name}`);
  const made = await RunInWorker({ job, wasm, name, bytes: picture,
    options: { scale: job === "png" ? options.scale : options.gifScale, frames: options.frames, seconds: options.seconds } }, [picture.buffer]);
  DownloadBytes(made.name, made.bytes, job === "png" ? "image/png" : "image/gif");
  return made.bytes;
}

// Every file of the folder in one zip.
async function DownloadFolder() {
  if (!state.module) throw new Error("Die Bilder sind in einem anderen Tab geöffnet.");
  const files = StoredNames().map((name) => ({
    name, bytes: state.module.FS.readFile(`${kFolder}/${name}`), mtime: state.module.FS.stat(`${kFolder}/${name}`).mtime.getTime(),
  }));
  const made = await RunInWorker({ job: "zip", name: "pixmora-bilder.zip", files }, files.map((file) => file.bytes.buffer));
  DownloadBytes(made.name, made.bytes, "application/zip");
}

// Whether the running program has the file open, or it is the program's work
// file while a program runs: such a file is neither removed nor renamed.
function InUse(name) {
  if (!state.running) return false;
  if (kOwnFiles.includes(name.toUpperCase())) return true;
  const node = state.module.FS.lookupPath(`${kFolder}/${name}`).node;
  return state.module.FS.streams.some((stream) => stream && stream.node === node);
}

// Asks in the page's question dialog; resolves with the chosen button's value,
// and the field's text when it has one.
function Ask(text, choices, field = null) {
  const dialog = element("ask");
  element("ask-text").textContent = text;
  const input = element("ask-field");
  element("ask-field-row").hidden = field === null;
  input.value = field === null ? "" : field;
  element("ask-buttons").replaceChildren(...choices.map(([value, label]) => {
    const button = document.createElement("button");
    button.value = value;
    button.textContent = label;
    return button;
  }));
  return new Promise((resolve) => {
    dialog.onclose = () => {
      resolve({ choice: dialog.returnValue || "cancel", text: input.value });
      if (state.running) canvas.focus();
    };
    dialog.returnValue = "";
    dialog.showModal();
  });
}

async function RemoveFile(name) {
  if (InUse(name)) throw new Error(`„${name}“ ist gerade im Programm geöffnet und bleibt.`);
  const { choice } = await Ask(`„${name}“ löschen? Das lässt sich nicht zurücknehmen.`, [["remove", "Löschen"], ["cancel", "Abbrechen"]]);
  if (choice !== "remove") return;
  state.module.FS.unlink(`${kFolder}/${name}`);
  ListFiles();
  await Persist();
  Say(`„${name}“ ist gelöscht.`);
}

async function RenameFile(name) {
  if (InUse(name)) throw new Error(`„${name}“ ist gerade im Programm geöffnet und behält seinen Namen.`);
  const { choice, text } = await Ask(`Neuer Name für „${name}“:`, [["rename", "Umbenennen"], ["cancel", "Abbrechen"]], name);
  if (choice !== "rename" || text === name) return;
  const refusal = NameRefusal(text);
  if (refusal !== "") throw new Error(refusal);
  const clash = ClashingName(text);
  if (clash !== undefined && clash !== name) throw new Error(`„${clash}“ gibt es schon: „${name}“ behält seinen Namen.`);
  state.module.FS.rename(`${kFolder}/${name}`, `${kFolder}/${text}`);
  ListFiles();
  await Persist();
}

function Download(name) {
  DownloadBytes(name, state.module.FS.readFile(`${kFolder}/${name}`), "application/octet-stream");
}

function DownloadBytes(name, bytes, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Opens a picture by its own name, as `pxedit PICTURE` does.
const OpenInEditor = (name) => Start(["pxedit", name]);

function StoredNames() {
  if (!state.module || !state.module.FS) return [];
  try {
    return state.module.FS.readdir(kFolder).filter((name) => !name.startsWith("."));
  } catch (error) {
    return [];
  }
}

// A button that says what it does and for which file.
function Button(text, title, action) {
  const button = document.createElement("button");
  button.textContent = text;
  button.setAttribute("aria-label", title);
  button.title = title;
  OnButton(button, action);
  return button;
}

function ListFiles() {
  const names = StoredNames().sort();
  const listed = names.join("/");
  if (listed === state.listed) return;
  state.listed = listed;
  view.files.replaceChildren(...names.map((name) => {
    const item = document.createElement("li");
    const label = document.createElement("span");
    label.textContent = name;
    item.append(label);
    if (!kOwnFiles.includes(name.toUpperCase())) {
      item.append(
        Button("Öffnen", `${name} öffnen`, () => OpenInEditor(name)),
        Button("PNG", `${name} als PNG herunterladen`, () => ExportPicture(name, "png")),
        Button("GIF", `${name} als GIF-Zeitraffer herunterladen`, () => ExportPicture(name, "gif")));
    }
    item.append(Button("Laden", `${name} laden`, () => Download(name)),
                Button("Umbenennen", `${name} umbenennen`, () => RenameFile(name)),
                Button("Löschen", `${name} löschen`, () => RemoveFile(name)));
    return item;
  }));
}

// Why the folder cannot take a file of this name, or "" when it can.
function NameRefusal(name) {
  if (name.includes("/") || name.includes("\0")) return `„${name}“ wurde nicht gespeichert: ein Dateiname darf keinen Schrägstrich enthalten.`;
  if (name === "" || name.startsWith(".")) return `„${name}“ wurde nicht gespeichert: ein Name, der mit einem Punkt beginnt, ist Pixmoras eigenen Dateien vorbehalten.`;
  if (new TextEncoder().encode(name).length > kNameBytes) return `„${name.slice(0, 40)}…“ wurde nicht gespeichert: der Name ist länger als ${kNameBytes} Bytes.`;
  return "";
}

// A stored name that an upload's name would clash with: the same but for case,
// as the editor's own names upper-case what is typed.
const ClashingName = (name) => StoredNames().find((stored) => stored.toUpperCase() === name.toUpperCase());

// "NAME (2).PXM", or the next number that is free.
function FreeName(name) {
  const dot = name.lastIndexOf(".");
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
  for (let n = 2; ; ++n) {
    const candidate = `${stem} (${n})${extension}`;
    if (!ClashingName(candidate)) return candidate;
  }
}

// Asks what to do with an upload whose name is taken: "replace", "both" or "cancel".
function AskClash(upload, stored) {
  element("clash-text").textContent = `„${stored}“ gibt es schon. Was soll mit dem hochgeladenen „${upload}“ geschehen?`;
  return new Promise((resolve) => {
    view.clash.onclose = () => resolve(view.clash.returnValue || "cancel");
    view.clash.returnValue = "";
    view.clash.showModal();
  });
}

async function Upload(files) {
  if (!state.module) throw new Error("diese Seite hält die Bilder nicht (sie sind in einem anderen Tab geöffnet).");
  for (const file of files) {
    const refusal = NameRefusal(file.name);
    if (refusal !== "") {
      Say(refusal);
      continue;
    }
    let target = file.name;
    const stored = ClashingName(file.name);
    if (stored !== undefined) {
      const choice = await AskClash(file.name, stored);
      if (choice === "cancel") continue;
      target = choice === "replace" ? stored : FreeName(file.name);
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      state.module.FS.writeFile(`${kFolder}/${target}`, bytes);
    } catch (error) {
      Say(`„${file.name}“ wurde nicht gespeichert: das Dateisystem nimmt den Namen nicht an.`);
    }
  }
  ListFiles();
  await Persist();
}

async function FirstVisitSamples(folder) {
  if ((await folder.Names()).includes(kSamplesMarker)) return;
  // Whatever is stored already keeps its numbers.
  await folder.Load();
  const samples = [];
  for (const name of kSamples) {
    const response = await fetch(`samples/${name}`);
    if (response.ok) samples.push({ name, bytes: new Uint8Array(await response.arrayBuffer()) });
  }
  samples.push({ name: kSamplesMarker, bytes: new Uint8Array(0) });
  await folder.Write(samples);
}

// The browser may drop the page's storage when space runs short, or keep it only
// for this session (a private window): the page asks to keep it and says so.
async function AskToKeepStorage() {
  if (!navigator.storage || !navigator.storage.persist) return;
  if (await navigator.storage.persisted() || await navigator.storage.persist()) return;
  element("keeping").textContent =
    "Der Browser sagt nicht zu, die Bilder dauerhaft zu behalten (in einem privaten Fenster etwa nur bis zum Schließen): laden Sie wichtige Bilder herunter.";
}

// The page's files kept for a visit without the network (service_worker.js).
function KeepPageOffline() {
  if (!navigator.serviceWorker) return;
  navigator.serviceWorker.register("service_worker.js").catch((error) => {
    element("keeping").textContent += ` Ohne Netz lässt sich die Seite hier nicht öffnen: ${Reason(error)}`;
  });
}

// With the folder's lock held (for the life of the tab): the folder, then the editor.
async function RunWithFolder() {
  state.starting = true;
  view.takeOver.hidden = true;
  Say("");
  try {
    state.folder = await StoredFolder.Open();
    await FirstVisitSamples(state.folder);
  } catch (error) {
    state.starting = false;
    view.state.textContent = "Kein Speicher.";
    Say(`Der Browser gibt der Seite keinen Speicher für die Bilder: ${Reason(error)}`);
    return;
  }
  AskToKeepStorage().catch(() => {});
  KeepPageOffline();
  await Start(["pxedit"]);
}

// Holds the folder's lock if no other tab holds it; true when held.
function TakeFolder() {
  return new Promise((resolve, reject) => {
    navigator.locks.request(kFolderLock, { ifAvailable: true }, (lock) => {
      resolve(lock !== null);
      // Held until the tab closes.
      return lock === null ? undefined : new Promise(() => {});
    }).catch(reject);
  });
}

// Another tab holds the folder: this one says so, writes nothing, and offers to
// take over once that tab has let go.
function WaitForOtherTab() {
  state.starting = false;
  view.state.textContent = "In einem anderen Tab geöffnet.";
  Say("Pixmora ist in einem anderen Tab oder Fenster dieses Browsers geöffnet; dort wird gezeichnet. Damit nichts verloren geht, arbeitet immer nur ein Tab mit den Bildern. Schließen Sie den anderen Tab, dann können Sie hier übernehmen.");
  view.takeOver.hidden = false;
  // Says so once the other tab has let go.
  const watch = setInterval(() => {
    navigator.locks.query().then(({ held }) => {
      if (view.takeOver.hidden || held.some((lock) => lock.name === kFolderLock)) return;
      clearInterval(watch);
      Say("Der andere Tab hat die Bilder freigegeben: „Hier übernehmen“ arbeitet hier weiter.");
    }, () => clearInterval(watch));
  }, 500);
  view.takeOver.onclick = async () => {
    state.starting = true;
    if (await TakeFolder()) {
      clearInterval(watch);
      await RunWithFolder();
    } else {
      state.starting = false;
      Say("Der andere Tab hat die Bilder noch geöffnet. Schließen Sie ihn zuerst, dann übernehmen Sie hier.");
    }
  };
}

function Begin() {
  state.compiled = Compile();
  state.compiled.catch((error) => Say(`Das Programm (pixmora.wasm) ließ sich nicht laden: ${Reason(error)}`));
  if (!navigator.locks) {
    state.starting = false;
    Say("Dieser Browser kennt keine Web Locks: Pixmora braucht einen aktuellen Browser.");
    return;
  }
  TakeFolder().then((held) => (held ? RunWithFolder() : WaitForOtherTab()), (error) => {
    state.starting = false;
    Say(Reason(error));
  });
}

// After any of the page's buttons the canvas has the keys again.
function OnButton(button, action) {
  button.addEventListener("click", () => {
    Promise.resolve().then(action).catch((error) => Say(Reason(error))).finally(() => {
      if (state.running) canvas.focus();
    });
  });
}
OnButton(view.restart, () => Start(state.lastArguments));
OnButton(element("new"), () => Start(["pxnew"]));
OnButton(element("fullscreen"), () => element("screenarea").requestFullscreen().catch((error) => Say(`Kein Vollbild: ${Reason(error)}`)));
OnButton(element("zip"), () => DownloadFolder());
element("upload-button").addEventListener("click", () => element("upload").click());
// Files dropped anywhere on the page are uploaded.
document.addEventListener("dragover", (event) => {
  if (!event.dataTransfer.types.includes("Files")) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = "copy";
});
document.addEventListener("drop", (event) => {
  if (event.dataTransfer.files.length === 0) return;
  event.preventDefault();
  UploadAll([...event.dataTransfer.files]);
});
function UploadAll(files) {
  state.uploading += 1;
  return Upload(files).catch((error) => Say(`Das Hochladen schlug fehl: ${Reason(error)}`)).finally(() => {
    state.uploading -= 1;
    if (state.running) canvas.focus();
  });
}
element("upload").onchange = (event) => {
  UploadAll([...event.target.files]).finally(() => { event.target.value = ""; });
};
// Shift+Tab leaves the screen for the page's buttons (Tab is the editor's own).
canvas.addEventListener("keydown", (event) => {
  if (event.key !== "Tab" || !event.shiftKey) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  document.querySelector("aside button:not([hidden])").focus();
});
WireTouchKeys();
WireTyping();
// A new size of the box shows the screen at its new scale at once.
window.addEventListener("resize", () => { if (state.run && state.run.wake) state.run.wake(); });
canvas.addEventListener("click", () => canvas.focus());

// A program's end unwinds its instance with an ExitStatus; it is no fault. Any
// other failure is said on the page.
const IsExit = (error) => error && error.name === "ExitStatus";
window.addEventListener("error", (event) => {
  if (IsExit(event.error)) event.preventDefault();
  else Say(`Fehler: ${event.message}`);
});
window.addEventListener("unhandledrejection", (event) => {
  if (IsExit(event.reason)) event.preventDefault();
  else Say(`Fehler: ${Reason(event.reason)}`);
});

// For scripts and tests: the page's state and its folder.
window.pixmora = {
  Start: (program) => Start([program]),
  OpenInEditor,
  get endStatus() { return state.endStatus; },
  running: () => state.running,
  // A program waits for a key and none is queued, or none runs.
  idle: () => !state.starting && state.uploading === 0 && (!state.running || (state.run.waiting === true && state.run.keys.length === 0)),
  // Resolves once everything written is stored.
  whenSaved: () => Persist(),
  files: StoredNames,
  // Calls back once the next frame is in the canvas (the benchmarks time it).
  onNextFrame: (callback) => { state.run.onPresent = () => { state.run.onPresent = null; callback(); }; },
  // The text cursor's bar in canvas pixels while a program waits for typed keys.
  cursor: () => state.cursorCell,
  readFile: (name) => state.module.FS.readFile(`${kFolder}/${name}`),
  writeFile: (name, bytes) => {
    state.module.FS.writeFile(`${kFolder}/${name}`, bytes);
    ListFiles();
    return Persist();
  },
  // Makes every later write to the storage fail as a full storage does.
  refuseStorage: (refusing) => { state.folder.refusing = refusing; },
};

Begin();
