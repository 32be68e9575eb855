// Driving the page in the system's headless Chromium: a static server for the
// build folder, the browser, keys typed as the key scripts spell them, and the
// canvas compared with a snapshot of the headless display.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json" };

// Serves the folder on 127.0.0.1 on a free port; `url` is its address. Types
// given replace the usual ones (a host that sends the program as
// application/octet-stream); compress sends brotli or gzip where the browser
// takes it, as static hosts do.
export function Serve(folder, types = {}, { compress = false } = {}) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
      const file = path.join(folder, name === "/" ? "index.html" : name);
      if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        response.writeHead(404).end();
        return;
      }
      const extension = path.extname(file);
      const headers = { "Content-Type": types[extension] || kTypes[extension] || "application/octet-stream" };
      const accepted = request.headers["accept-encoding"] || "";
      if (compress && /\bbr\b/.test(accepted)) {
        response.writeHead(200, { ...headers, "Content-Encoding": "br", "Cache-Control": "max-age=3600" });
        response.end(zlib.brotliCompressSync(fs.readFileSync(file)));
      } else if (compress && /\bgzip\b/.test(accepted)) {
        response.writeHead(200, { ...headers, "Content-Encoding": "gzip", "Cache-Control": "max-age=3600" });
        response.end(zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
      } else {
        response.writeHead(200, headers);
        fs.createReadStream(file).pipe(response);
      }
    });
    server.listen(0, "127.0.0.1", () => {
      server.url = `http://127.0.0.1:${server.address().port}/`;
      resolve(server);
    });
  });
}

// The system's Chromium, never a downloaded one, in a new empty profile.
export async function LaunchChromium(chromium) {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
}

const kSamples = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../samples");

// A new scratch folder named PREFIX... holding the samples, as the page's first
// visit has them.
export function SampleFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  for (const name of fs.readdirSync(kSamples)) fs.copyFileSync(path.join(kSamples, name), path.join(folder, name));
  return folder;
}

// The page served from PAGEFOLDER, the browser and a sample folder, for one
// test file; `close` ends all three.
export async function StartSession(chromium, pageFolder, prefix) {
  const server = await Serve(pageFolder);
  const browser = await LaunchChromium(chromium);
  const folder = SampleFolder(prefix);
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  };
  return { server, browser, folder, close };
}

// The bytes of a file in the page's folder.
export const ReadStored = async (page, name) => Buffer.from(await page.evaluate((n) => Array.from(window.pixmora.readFile(n)), name));

// A page in a profile of its own (a browser) or in a given one (a context).
export async function OpenPage(browserOrContext, url) {
  const page = await browserOrContext.newPage(browserOrContext.newContext ? { viewport: { width: 1400, height: 1000 } } : undefined);
  page.on("pageerror", (error) => console.log("page error:", error.message));
  await page.goto(url);
  await WaitUntilIdle(page);
  return page;
}

// The page has a program waiting for a key with none queued, or no program.
export async function WaitUntilIdle(page) {
  await page.waitForFunction(() => window.pixmora && window.pixmora.idle(), null, { timeout: 30000, polling: 20 });
}

// The status of the program once it ended and its files are written back.
export async function WaitForEnd(page) {
  await page.waitForFunction(() => window.pixmora.endStatus !== null, null, { timeout: 30000, polling: 20 });
  return page.evaluate(() => window.pixmora.endStatus);
}

const kNamedKeys = {
  Enter: "Enter", Esc: "Escape", Tab: "Tab", Space: " ", Backspace: "Backspace",
  Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight",
  Home: "Home", End: "End", PgUp: "PageUp", PgDn: "PageDown", Ins: "Insert", Del: "Delete",
};
for (let n = 1; n <= 10; ++n) kNamedKeys["F" + n] = "F" + n;
kNamedKeys["Ctrl+Z"] = "Control+z";
kNamedKeys["Ctrl+Y"] = "Control+y";

// Types keys written as a key script writes them ("ab{Right 3}{F5}"): real key
// presses, but for characters beyond ASCII, which Chromium's input cannot type
// as key presses; those come as the keydown events a layout that has them sends.
export async function TypeKeys(page, script) {
  for (const [, name, count, character] of script.matchAll(/\{([\w+]+)(?: (\d+))?\}|([^{])/gu)) {
    if (character !== undefined) {
      if (character.charCodeAt(0) < 128) {
        await page.keyboard.press(character);
      } else {
        await page.evaluate((key) => document.getElementById("screen").dispatchEvent(
          new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })), character);
      }
      continue;
    }
    for (let i = 0; i < Number(count || 1); ++i) await page.keyboard.press(kNamedKeys[name]);
  }
}

// True when the canvas is the snapshot's frame at a whole scale, stretched to
// 4:3 as the window stretches it (rows repeated, never blended).
export async function CanvasMatchesSnapshot(page, snapshotPng) {
  const data = "data:image/png;base64," + fs.readFileSync(snapshotPng).toString("base64");
  const result = await page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const source = new OffscreenCanvas(image.width, image.height).getContext("2d");
    source.drawImage(image, 0, 0);
    const expected = source.getImageData(0, 0, image.width, image.height).data;
    const canvas = document.getElementById("screen");
    const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const scale = canvas.width / image.width;
    if (!Number.isInteger(scale)) return `canvas ${canvas.width}x${canvas.height}, frame ${image.width}x${image.height}`;
    let wrong = 0;
    for (let y = 0; y < canvas.height; ++y) {
      const row = Math.floor((y * image.height) / canvas.height);
      for (let x = 0; x < canvas.width; ++x) {
        const a = (y * canvas.width + x) * 4;
        const b = (row * image.width + Math.floor(x / scale)) * 4;
        if (shown[a] !== expected[b] || shown[a + 1] !== expected[b + 1] || shown[a + 2] !== expected[b + 2]) ++wrong;
      }
    }
    return wrong === 0 ? "" : `${wrong} pixels differ`;
  }, data);
  if (result !== "") console.log("  " + result);
  return result === "";
}


// True when two PNGs decode to the same size and the same pixels.
export async function PngsMatch(page, first, second) {
  const urls = [first, second].map((bytes) => "data:image/png;base64," + bytes.toString("base64"));
  const result = await page.evaluate(async (sources) => {
    const decoded = [];
    for (const source of sources) {
      const image = new Image();
      image.src = source;
      await image.decode();
      const context = new OffscreenCanvas(image.width, image.height).getContext("2d");
      context.drawImage(image, 0, 0);
      decoded.push(context.getImageData(0, 0, image.width, image.height));
    }
    const [a, b] = decoded;
    if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
    let wrong = 0;
    for (let i = 0; i < a.data.length; ++i) if (a.data[i] !== b.data[i]) ++wrong;
    return wrong === 0 ? "" : `${wrong} bytes differ`;
  }, urls);
  if (result !== "") console.log("  " + result);
  return result === "";
}
