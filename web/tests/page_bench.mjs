// The web page's figures in the system's headless Chromium: the page's size
// compressed, the time from load to the editor's banner, the time from a key to
// its frame in the canvas (an arrow, and `p` on a picture of 10,000 records), from
// a key to its records in the browser's storage (a point and Ctrl+Z on 10,000 and
// on 1,000,000 records), and the CPU an open editor tab takes while it waits.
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
for (const name of fs.readdirSync(path.join(webBuild, "page")).filter((n) => n !== "samples")) {
  const bytes = fs.readFileSync(path.join(webBuild, "page", name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes).length;
  total += gzip;
  console.log(`${name}: ${kib(bytes.length)}, gzip -9 ${kib(gzip)}, brotli ${kib(brotli)}`);
}
console.log(`page, gzip -9: ${kib(total)}`);

const server = await Serve(path.join(webBuild, "page"));
const browser = await LaunchChromium(chromium);
try {
  // Load to banner: a new page each time in one profile, the folder already in
  // its storage after the first.
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const page = await OpenPage(context, server.url);
    loads.push(await page.evaluate(() => performance.now()));
    await page.close();
  }
  console.log(`load to banner: median ${median(loads).toFixed(0)} ms (of ${loads.map((t) => t.toFixed(0)).join(", ")})`);

  const page = await context.newPage();
  page.on("console", (m) => console.log("console:", m.text()));
  await page.goto(server.url);
  await WaitUntilIdle(page);

  // A picture of `count` records, made in the page: points and small boxes over
  // the screen, opened in the editor.
  const OpenPictureOf = async (name, count) => {
    await page.evaluate(({ name, count }) => {
      const lines = ["PXM10", "Pixmora File by Tarnwick", name, "12-24-2026", "12:00:00", "Viel", `${count} Eintraege`, "12"];
      const n = (v) => ` ${v} `;
      for (let i = 0; i < count; ++i) {
        const x = (i * 37) % 620, y = (i * 53) % 440, c = 1 + (i % 15);
        if (i % 2) lines.push("set", n(x), n(y), n(c));
        else lines.push("L", n(x), n(y), n(x + 9), n(y + 7), n(c), "j", i % 4 ? "n" : "j");
      }
      return window.pixmora.writeFile(name, new TextEncoder().encode(lines.join("\r\n") + "\r\n"));
    }, { name, count });
    await page.evaluate((n) => window.pixmora.OpenInEditor(n), name);
    await WaitUntilIdle(page);
    await TypeKeys(page, "xxx");
    await page.waitForFunction(() => window.pixmora.idle(), null, { timeout: 600000, polling: 100 });
  };

  // Key to frame: from the key event to the frame in the canvas.
  const KeyToFrame = (key) => page.evaluate((k) => new Promise((resolve) => {
    const start = performance.now();
    window.pixmora.onNextFrame(() => resolve(performance.now() - start));
    document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
  }), key);
  // Key to stored: from the key event until the program waits for the next key,
  // which it does only once what it wrote is in the browser's storage.
  const KeyToStored = (key, ctrlKey = false) => page.evaluate(({ key, ctrlKey }) => new Promise((resolve) => {
    const start = performance.now();
    document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey, bubbles: true, cancelable: true }));
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      if (window.pixmora.idle()) resolve(performance.now() - start);
      else channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
  }), { key, ctrlKey });
  const Report = (what, times) => console.log(`${what}: median ${median(times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms`);

  await OpenPictureOf("VIEL.PXM", 10000);
  for (const [key, count] of [["ArrowRight", 41], ["p", 11]]) {
    const times = [];
    for (let i = 0; i < count; ++i) {
      times.push(await KeyToFrame(key));
      await WaitUntilIdle(page);
    }
    Report(`key to frame, ${key} on 10,000 records`, times);
  }
  // A point, then Ctrl+Z taking it back, and again.
  const PointsAndTakeBacks = async (records, rounds) => {
    const points = [];
    const takeBacks = [];
    for (let i = 0; i < rounds; ++i) {
      await KeyToStored("ArrowRight");
      points.push(await KeyToStored(" "));
      takeBacks.push(await KeyToStored("z", true));
    }
    Report(`key to stored, one point on ${records} records`, points);
    // The first take-back of a session prepares the editor's way back; it is told apart.
    console.log(`key to stored, first Ctrl+Z of the session on ${records} records: ${takeBacks[0].toFixed(1)} ms`);
    Report(`key to stored, Ctrl+Z on ${records} records (after the first)`, takeBacks.slice(1));
  };
  await PointsAndTakeBacks("10,000", 21);
  await OpenPictureOf("MILLION.PXM", 1000000);
  await PointsAndTakeBacks("1,000,000", 11);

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
