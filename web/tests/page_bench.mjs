// The web page's figures in the system's headless Chromium: the page's size
// compressed, the time from load to the editor's banner, the time from a key to
// its frame in the canvas (an arrow, and `p` on a picture of 10,000 records), and
// the CPU an open editor tab takes while it waits.
//
// node page_bench.mjs WEB_BUILD
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { Serve, LaunchChromium, OpenPage, TypeKeys, WaitUntilIdle } from "./page_driver.mjs";

const webBuild = path.resolve(process.argv[2] || "build-web");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => (bytes / 1024).toFixed(0) + " KiB";

let total = 0;
for (const name of ["index.html", "page.css", "page.js", "pixmora.js", "pixmora.wasm"]) {
  const bytes = fs.readFileSync(path.join(webBuild, name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes).length;
  total += gzip;
  console.log(`${name}: ${kib(bytes.length)}, gzip -9 ${kib(gzip)}, brotli ${kib(brotli)}`);
}
console.log(`page, gzip -9: ${kib(total)}`);

const server = await Serve(path.join(webBuild, "page"));
const browser = await LaunchChromium(chromium);
try {
  // Load to banner: a new page each time, the folder already in the storage.
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const page = await OpenPage(browser, server.url);
    loads.push(await page.evaluate(() => performance.now()));
    await page.close();
  }
  console.log(`load to banner: median ${median(loads).toFixed(0)} ms (of ${loads.map((t) => t.toFixed(0)).join(", ")})`);

  // A picture of 10,000 records: points and small boxes over the screen.
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  page.on("console", (m) => console.log("console:", m.text()));
  await page.goto(server.url);
  await WaitUntilIdle(page);
  let picture = ["PXM10", "Pixmora File by Tarnwick", "VIEL.PXM", "12-24-2026", "12:00:00", "Viel", "10000 Eintraege", "12"];
  for (let i = 0; i < 10000; ++i) {
    const x = (i * 37) % 620, y = (i * 53) % 440, c = 1 + (i % 15);
    const n = (v) => ` ${v} `;
    if (i % 2) picture.push("set", n(x), n(y), n(c));
    else picture.push("L", n(x), n(y), n(x + 9), n(y + 7), n(c), "j", i % 4 ? "n" : "j");
  }
  const bytes = Buffer.from(picture.join("\r\n") + "\r\n", "latin1");
  await page.evaluate((b) => window.pixmora.writeFile("VIEL.PXM", new Uint8Array(b)), Array.from(bytes));
  await page.evaluate(() => window.pixmora.OpenInEditor("VIEL.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx");
  await WaitUntilIdle(page);

  // Key to frame: from the key event to the frame in the canvas.
  const KeyToFrame = (key) => page.evaluate((k) => new Promise((resolve) => {
    const start = performance.now();
    window.pixmora.onNextFrame(() => resolve(performance.now() - start));
    document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  }), key);
  for (const [key, count] of [["ArrowRight", 41], ["p", 11]]) {
    const times = [];
    for (let i = 0; i < count; ++i) {
      times.push(await KeyToFrame(key));
      await WaitUntilIdle(page);
    }
    console.log(`key to frame, ${key} on 10,000 records: median ${median(times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms`);
  }

  // Idle: the editor waits for a key; every Chromium process's CPU time over 10 s.
  const pids = () => fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p)).filter((p) => {
    try { return fs.readFileSync(`/proc/${p}/cmdline`, "latin1").startsWith("/usr/lib/chromium/chromium"); } catch { return false; }
  });
  const ticks = () => pids().reduce((sum, p) => {
    try {
      const fields = fs.readFileSync(`/proc/${p}/stat`, "latin1").split(")").pop().trim().split(" ");
      return sum + Number(fields[11]) + Number(fields[12]);
    } catch { return sum; }
  }, 0);
  await page.waitForTimeout(2000);
  const before = ticks();
  await page.waitForTimeout(10000);
  const used = (ticks() - before) / 100;
  console.log(`idle editor tab: ${((used / 10) * 100).toFixed(1)} % of one core (all Chromium processes, 10 s)`);
} finally {
  await browser.close();
  server.close();
}
