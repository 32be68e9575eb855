// The page's files and exports, in a real headless Chromium (node:test): PNGs
// compressed with pxrender's pixels, at a chosen scale; timelapses with chosen
// frames and seconds, byte for byte pxrender's, made while the page answers its
// keys; drag and drop; delete and rename; the folder as a zip.
//
// node page_files_test.mjs NATIVE_BUILD WEB_BUILD
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test, before, after } from "node:test";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { StartSession, OpenPage, TypeKeys, WaitUntilIdle, PngsMatch } from "./page_driver.mjs";

const [nativeBuild, webBuild] = process.argv.slice(2).map((p) => path.resolve(p));
const samples = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../samples");

let session;
let server;
let browser;
let folder;
before(async () => {
  session = await StartSession(chromium, path.join(webBuild, "page"), "pixmora-files-");
  ({ server, browser, folder } = session);
});
after(() => session.close());

const NewPage = async () => OpenPage(await browser.newContext({ viewport: { width: 1400, height: 1000 }, acceptDownloads: true }), server.url);
const Pxrender = (...args) => execFileSync(path.join(nativeBuild, "exporter/pxrender"), args, { cwd: folder });
async function Downloaded(page, buttonName) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: buttonName, exact: true }).click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The export options, opened as a user opens them.
async function OpenOptions(page) {
  await page.getByText("PNG und Zeitraffer").click();
}

test("PNGs are compressed, with pxrender's pixels, at most 1.5 times its size, at any scale", async () => {
  const page = await NewPage();
  await OpenOptions(page);
  for (const [picture, scale] of [["HAUS.PXM", "0"], ["REGENBOG.PXM", "0"], ["FARBEN.PXM", "0"], ["HAUS.PXM", "3"]]) {
    await page.selectOption("#png-scale", scale);
    const made = await Downloaded(page, `${picture} als PNG herunterladen`);
    const native = path.join(folder, `native-${scale}.png`);
    Pxrender(picture, native, ...(scale === "0" ? [] : ["--scale", scale]));
    const expected = fs.readFileSync(native);
    assert.ok(await PngsMatch(page, made.bytes, expected), `${picture} at ${scale}: pxrender's pixels`);
    assert.ok(made.bytes.length <= 1.5 * expected.length, `${picture} at ${scale}: ${made.bytes.length} bytes against pxrender's ${expected.length}`);
  }
});

test("a timelapse with chosen frames, seconds and scale is pxrender's, and the page answers a key within 50 ms while a million-record one is made", async () => {
  const page = await NewPage();
  await OpenOptions(page);
  await page.fill("#gif-frames", "40");
  await page.fill("#gif-seconds", "3.5");
  await page.selectOption("#gif-scale", "2");
  const made = await Downloaded(page, "REGENBOG.PXM als GIF-Zeitraffer herunterladen");
  Pxrender("REGENBOG.PXM", "native.gif", "--timelapse", "--frames", "40", "--seconds", "3.5", "--scale", "2");
  assert.ok(made.bytes.equals(fs.readFileSync(path.join(folder, "native.gif"))), "byte for byte");

  await page.fill("#gif-frames", "250");
  await page.fill("#gif-seconds", "10");
  await page.selectOption("#gif-scale", "0");
  await page.evaluate(() => {
    const lines = ["PXM10", "Pixmora File by Tarnwick", "MILLION.PXM", "12-24-2026", "12:00:00", "Viel", "1000000 Eintraege", "12"];
    for (let i = 0; i < 1000000; ++i) lines.push("set", ` ${(i * 37) % 640} `, ` ${(i * 53) % 480} `, ` ${1 + (i % 15)} `);
    return window.pixmora.writeFile("MILLION.PXM", new TextEncoder().encode(lines.join("\r\n") + "\r\n"));
  });
  await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx");
  await WaitUntilIdle(page);
  const gif = Downloaded(page, "MILLION.PXM als GIF-Zeitraffer herunterladen");
  const times = [];
  for (let i = 0; i < 20; ++i) {
    times.push(await page.evaluate((key) => new Promise((resolve) => {
      const start = performance.now();
      window.pixmora.onNextFrame(() => resolve(performance.now() - start));
      document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    }), i % 2 ? "ArrowLeft" : "ArrowRight"));
    await WaitUntilIdle(page);
  }
  const million = await gif;
  assert.equal(million.name, "MILLION.gif");
  assert.ok(Math.max(...times) < 50, `keys answered in ${times.map((t) => t.toFixed(1)).join(", ")} ms while the timelapse was made`);
});

test("files dropped on the page are uploaded, with the clash question", async () => {
  const page = await NewPage();
  const Drop = (files) => page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById("files").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, bytes: Array.from(bytes) })));
  const haus = fs.readFileSync(path.join(samples, "HAUS.PXM"));
  await Drop([{ name: "eins.pxm", bytes: haus }, { name: "ZWEI.PXM", bytes: haus }]);
  await WaitUntilIdle(page);
  const files = await page.evaluate(() => window.pixmora.files());
  assert.ok(files.includes("eins.pxm") && files.includes("ZWEI.PXM"), files.join(" "));
  await Drop([{ name: "haus.pxm", bytes: haus }]);
  await page.getByRole("dialog").getByRole("button", { name: "Abbrechen" }).click();
  await WaitUntilIdle(page);
});

test("a file is deleted or renamed from the list, never while the program has it open", async () => {
  const page = await NewPage();
  await page.getByRole("button", { name: "FARBEN.PXM löschen", exact: true }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Löschen" }).click();
  await page.waitForFunction(() => !window.pixmora.files().includes("FARBEN.PXM"));
  await page.getByRole("button", { name: "REGENBOG.PXM umbenennen", exact: true }).click();
  await page.getByRole("dialog").getByLabel("Name").fill("Regenbogen am Abend.pxm");
  await page.getByRole("dialog").getByRole("button", { name: "Umbenennen" }).click();
  await page.waitForFunction(() => window.pixmora.files().includes("Regenbogen am Abend.pxm"));
  // The work file of a running editor stays.
  await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx");
  await WaitUntilIdle(page);
  await page.getByRole("button", { name: "NEWLINE.DAT löschen", exact: true }).click();
  assert.match(await page.locator("#notice").textContent(), /im Programm geöffnet/);
  // Kept after a reload as changed.
  await page.evaluate(() => window.pixmora.whenSaved());
  await page.reload();
  await WaitUntilIdle(page);
  const files = await page.evaluate(() => window.pixmora.files());
  assert.ok(!files.includes("FARBEN.PXM") && !files.includes("REGENBOG.PXM") && files.includes("Regenbogen am Abend.pxm") && files.includes("NEWLINE.DAT"), files.join(" "));
});

test("one button downloads the whole folder as a zip of its very files", async () => {
  const page = await NewPage();
  const made = await Downloaded(page, "Alle als ZIP");
  assert.equal(made.name, "pixmora-bilder.zip");
  const zip = path.join(folder, "folder.zip");
  fs.writeFileSync(zip, made.bytes);
  execFileSync("unzip", ["-tq", zip]);
  for (const name of ["HAUS.PXM", "FARBEN.PXM", "REGENBOG.PXM"]) {
    assert.ok(execFileSync("unzip", ["-p", zip, name]).equals(fs.readFileSync(path.join(samples, name))), name);
  }
});

test("after the first visit the page loads and runs without the network, and offers to be installed", async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await OpenPage(context, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const manifest = await (await page.request.get(server.url + "manifest.webmanifest")).json();
  assert.equal(manifest.display, "standalone");
  assert.ok(manifest.icons.length > 0 && manifest.start_url);
  await context.setOffline(true);
  await page.reload();
  await WaitUntilIdle(page);
  assert.equal(await page.evaluate(() => window.pixmora.running()), true, "the editor runs offline");
  await TypeKeys(page, "x");
  await WaitUntilIdle(page);
  assert.equal(await page.locator("#notice").textContent(), "");
  await context.close();

  // A profile of its own on the disk (the tests' other profiles are private
  // ones, where nothing installs): Chromium finds nothing against installing.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pixmora-profile-"));
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const installed = await chromium.launchPersistentContext(profile, { executablePath: "/usr/bin/chromium", headless: true, args });
  try {
    const installing = await OpenPage(installed, server.url);
    await installing.evaluate(() => navigator.serviceWorker.ready);
    const session = await installed.newCDPSession(installing);
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await installed.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
