// The page around the programs: starts the editor or the creator, one run at a
// time, each run a fresh instance of the WebAssembly program over one folder kept
// in the browser's storage (IndexedDB), and offers the folder's files.
"use strict";

const kFolder = "/pictures";
const kSamples = ["HAUS.PXM", "FARBEN.PXM", "REGENBOG.PXM"];
// A file in the folder that says the samples were put there once.
const kSamplesMarker = ".samples";

const canvas = document.getElementById("screen");
const stateText = document.getElementById("state");
const fileList = document.getElementById("files");
const restartButton = document.getElementById("restart");

// The program is compiled once; every run instantiates it anew.
const compiled = WebAssembly.compileStreaming(fetch("pixmora.wasm"));

let current = null;     // the Module of the last run
let running = false;
let lastProgram = "pxedit";

// The text cursor of the running program, blinking over the canvas (never in
// it): on for half a period, off for the other, as in the window.
const kCursorBlinkMs = 270;
const cursorBar = document.getElementById("cursor");
let cursorCell = null;  // in canvas pixels, with its colour; null: hidden
let cursorTimer = null;
function BlinkCursor() {
  clearTimeout(cursorTimer);
  cursorTimer = null;
  if (!cursorCell) {
    cursorBar.hidden = true;
    return;
  }
  // The canvas's pixels may be shown larger than they are (a high-density display).
  const across = canvas.clientWidth / canvas.width;
  const down = canvas.clientHeight / canvas.height;
  Object.assign(cursorBar.style, {
    left: `${canvas.offsetLeft + canvas.clientLeft + cursorCell.x * across}px`,
    top: `${canvas.offsetTop + canvas.clientTop + cursorCell.y * down}px`,
    width: `${cursorCell.width * across}px`,
    height: `${cursorCell.height * down}px`,
    background: cursorCell.colour,
  });
  const now = performance.now();
  cursorBar.hidden = Math.floor(now / kCursorBlinkMs) % 2 != 0;
  cursorTimer = setTimeout(BlinkCursor, kCursorBlinkMs - (now % kCursorBlinkMs));
}
function ShowCursor(cell) {
  cursorCell = cell;
  BlinkCursor();
}

// Writing the folder back: one sync at a time, and one more after it when files
// changed while it ran. `whenSaved` resolves once everything is written.
function MakeSaver(module) {
  let busy = false;
  let again = false;
  let waiting = [];
  const run = () => {
    busy = true;
    again = false;
    module.FS.syncfs(false, () => {
      if (again) return run();
      busy = false;
      const done = waiting;
      waiting = [];
      done.forEach((resolve) => resolve());
    });
  };
  return {
    persist() { if (busy) again = true; else run(); },
    whenSaved() {
      if (!busy) return Promise.resolve();
      return new Promise((resolve) => waiting.push(resolve));
    },
  };
}

async function FirstVisitSamples(FS) {
  const names = FS.readdir(kFolder);
  if (names.includes(kSamplesMarker)) return false;
  for (const name of kSamples) {
    const response = await fetch("samples/" + name);
    if (response.ok) FS.writeFile(kFolder + "/" + name, new Uint8Array(await response.arrayBuffer()));
  }
  FS.writeFile(kFolder + "/" + kSamplesMarker, "");
  return true;
}

const kEndWords = {
  0: "Das Programm ist beendet.",
  1: "Das Programm endete mit einem Fehler (Status 1).",
  2: "Das Programm konnte nicht laufen (Status 2).",
  3: "Das Programm wurde abgeschaltet (Status 3).",
};

function Stop() {
  if (!current || !running) return;
  // Like switching the machine off: the run is left where it waits and never
  // woken again; what it wrote is already in the folder.
  current.pixmoraStopped = true;
  if (current.pixmoraRemoveKeys) current.pixmoraRemoveKeys();
  running = false;
  ShowCursor(null);
}

// Starts a program ("pxedit" or "pxnew"); keys, when given, are typed first.
async function Start(program, keys = []) {
  Stop();
  window.pixmora.endStatus = null;
  lastProgram = program;
  restartButton.hidden = true;
  stateText.textContent = program == "pxnew" ? "Neues Bild" : "Editor";
  const wasm = await compiled;
  // The new run reads the folder from the storage: what the last one (or an
  // upload) wrote must be there first.
  if (current) await current.pixmoraWhenSaved();
  let saver = null;
  const module = {
    arguments: [program],
    pixmoraKeys: [...keys],
    noExitRuntime: false,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    instantiateWasm: Instantiate(wasm),
    preRun: [(m) => MountFolder(m, async () => {
      if (await FirstVisitSamples(m.FS)) saver.persist();
      ListFiles();
    })],
    // The programs' own end says its status (the display's end hook); the
    // runtime's exit only covers an end that bypasses it.
    pixmoraEnds(status) { Ended(module, status); },
    pixmoraCursor: ShowCursor,
    onExit(status) { Ended(module, status); },
  };
  saver = MakeSaver(module);
  module.pixmoraPersist = () => { saver.persist(); ListFiles(); };
  module.pixmoraWhenSaved = () => saver.whenSaved();
  current = module;
  running = true;
  await createPixmora(module);
  canvas.focus();
}

function Instantiate(wasm) {
  return (imports, done) => {
    WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
    return {};
  };
}

// Before a run starts: the folder from the storage becomes its current folder.
function MountFolder(m, then) {
  m.FS.mkdir(kFolder);
  m.FS.mount(m.IDBFS, {}, kFolder);
  m.addRunDependency("folder");
  m.FS.syncfs(true, async () => {
    await then();
    m.FS.chdir(kFolder);
    m.removeRunDependency("folder");
  });
}

// pxrender's output of a picture (its PNG, or its GIF timelapse), made by an
// instance of its own beside the running program, and downloaded; it stays out
// of the folder.
async function ExportPicture(name, exportFunction, extension, mimeType) {
  const wasm = await compiled;
  if (current) await current.pixmoraWhenSaved();
  const errors = [];
  const output = name.replace(/\.pxm$/i, "") + extension;
  // Ready once its runtime is up and the folder is read; main is not run.
  const { exporter } = await new Promise((resolve) => {
    const module = {
      noInitialRun: true,
      print: (text) => console.log(text),
      printErr: (text) => errors.push(text),
      instantiateWasm: Instantiate(wasm),
      preRun: [(m) => MountFolder(m, async () => {})],
      onRuntimeInitialized: () => resolve({ exporter: module }),
    };
    createPixmora(module);
  });
  // Asynchronous: the program's file calls may go through the suspending imports.
  const status = await exporter.ccall(exportFunction, "number", ["string", "string"], [name, output], { async: true });
  if (status != 0) {
    stateText.textContent = errors.join(" ");
    return null;
  }
  const bytes = exporter.FS.readFile(kFolder + "/" + output);
  DownloadBytes(output, bytes, mimeType);
  return bytes;
}

const ExportPng = (name) => ExportPicture(name, "PixmoraExportPng", ".png", "image/png");
const ExportTimelapse = (name) => ExportPicture(name, "PixmoraExportTimelapse", ".gif", "image/gif");

function Ended(module, status) {
  if (module !== current || !running) return;
  running = false;
  module.pixmoraStopped = true;
  if (module.pixmoraRemoveKeys) module.pixmoraRemoveKeys();
  ShowCursor(null);
  module.pixmoraPersist();
  module.pixmoraWhenSaved().then(() => {
    stateText.textContent = kEndWords[status] || "Das Programm endete mit Status " + status + ".";
    restartButton.hidden = false;
    ListFiles();
    window.pixmora.endStatus = status;
  });
}

function Download(name) {
  DownloadBytes(name, current.FS.readFile(kFolder + "/" + name), "application/octet-stream");
}

function DownloadBytes(name, bytes, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Opens a picture: the editor's banner takes a key, then the name is typed.
function OpenInEditor(name) {
  const base = name.replace(/\.pxm$/i, "");
  Start("pxedit", ["x", ...base, 13]);
}

function ListFiles() {
  if (!current || !current.FS) return;
  let names = [];
  try {
    names = current.FS.readdir(kFolder).filter((n) => !n.startsWith("."));
  } catch (error) {
    return;
  }
  names.sort();
  fileList.replaceChildren(...names.map((name) => {
    const item = document.createElement("li");
    const label = document.createElement("span");
    label.textContent = name;
    item.append(label);
    if (/\.pxm$/i.test(name)) {
      const open = document.createElement("button");
      open.textContent = "Öffnen";
      open.onclick = () => OpenInEditor(name);
      const png = document.createElement("button");
      png.textContent = "PNG";
      png.title = "Als PNG herunterladen";
      png.onclick = () => ExportPng(name);
      const gif = document.createElement("button");
      gif.textContent = "GIF";
      gif.title = "Als GIF-Zeitraffer herunterladen: wie das Bild entsteht";
      gif.onclick = () => ExportTimelapse(name);
      item.append(open, png, gif);
    }
    const download = document.createElement("button");
    download.textContent = "Laden";
    download.title = "Herunterladen";
    download.onclick = () => Download(name);
    item.append(download);
    return item;
  }));
}

async function Upload(files) {
  for (const file of files) {
    const name = file.name.toUpperCase();
    current.FS.writeFile(kFolder + "/" + name, new Uint8Array(await file.arrayBuffer()));
  }
  current.pixmoraPersist();
}

restartButton.onclick = () => Start(lastProgram);
document.getElementById("new").onclick = () => Start("pxnew");
document.getElementById("fullscreen").onclick = () => {
  document.getElementById("screenbox").requestFullscreen();
  canvas.focus();
};
document.getElementById("upload").onchange = (event) => Upload(event.target.files);
// A new size of the box shows the screen at its new scale at once.
window.addEventListener("resize", () => { if (current && current.pixmoraWake) current.pixmoraWake(); });
canvas.addEventListener("click", () => canvas.focus());

// For scripts and tests: the page's state and its folder.
window.pixmora = {
  Start,
  endStatus: null,  // the status of the last run once it ended and its files are saved
  OpenInEditor,
  running: () => running,
  // A program waits for a key and none is queued, or none runs.
  idle: () => !running || (current.pixmoraWaiting === true && current.pixmoraKeys.length == 0),
  whenSaved: () => current.pixmoraWhenSaved(),
  files: () => current.FS.readdir(kFolder).filter((n) => !n.startsWith(".")),
  // Calls back once the next frame is in the canvas (the benchmarks time it).
  onNextFrame: (callback) => { current.onPresent = () => { current.onPresent = null; callback(); }; },
  // The text cursor's bar in canvas pixels while a program waits for typed keys.
  cursor: () => cursorCell,
  readFile: (name) => current.FS.readFile(kFolder + "/" + name),
  writeFile: (name, bytes) => { current.FS.writeFile(kFolder + "/" + name, bytes); current.pixmoraPersist(); },
};

Start("pxedit");

// A program's end unwinds its instance with an ExitStatus; it is no fault.
const IsExit = (error) => error && error.name == "ExitStatus";
window.addEventListener("error", (event) => { if (IsExit(event.error)) event.preventDefault(); });
window.addEventListener("unhandledrejection", (event) => { if (IsExit(event.reason)) event.preventDefault(); });
