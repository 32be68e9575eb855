// The page on every device, in a real headless Chromium (node:test): a phone
// session by taps alone against the native programs' files, every screen size
// from a phone to 4K without horizontal scrolling and at whole device pixels,
// the keyboard's way in and out of the screen, the accessibility tree and
// axe-core's checks, AltGr typed as Ctrl+Alt.
//
// node page_device_test.mjs NATIVE_BUILD WEB_BUILD
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test, before, after } from "node:test";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { StartSession, ReadStored, OpenPage, TypeKeys, WaitUntilIdle, WaitForEnd, CanvasMatchesSnapshot } from "./page_driver.mjs";

const [nativeBuild, webBuild] = process.argv.slice(2).map((p) => path.resolve(p));
const pageFolder = path.join(webBuild, "page");
const here = path.dirname(new URL(import.meta.url).pathname);
const axePath = path.resolve(here, "../node_modules/axe-core/axe.min.js");

let session;
let server;
let browser;
let folder;
before(async () => {
  session = await StartSession(chromium, pageFolder, "pixmora-device-");
  ({ server, browser, folder } = session);
});
after(() => session.close());

const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// The page's point in CSS pixels of the frame pixel x, y (mode 12: 640×480),
// in the middle of the canvas pixels that show it.
const PointOfPixel = (page, x, y) => page.evaluate(([x, y]) => {
  const canvas = document.getElementById("screen");
  const shown = canvas.getBoundingClientRect();
  const scale = canvas.width / 640;
  return { x: shown.left + ((x + 0.5) * scale * shown.width) / canvas.width, y: shown.top + (((y + 0.5) * canvas.height) / 480) * (shown.height / canvas.height) };
}, [x, y]);

function RunNative(program, keys, args = []) {
  try {
    execFileSync(path.join(nativeBuild, program), args, { cwd: folder, input: keys, env: { ...process.env, PXM_DISPLAY: "headless" }, stdio: ["pipe", "ignore", "ignore"] });
  } catch (error) {
    if (error.status !== 3) throw error;
  }
}

test("a phone runs a whole pxnew and pxedit session by taps and its text field alone", async () => {
  const context = await browser.newContext(kPhone);
  const page = await OpenPage(context, server.url);
  const keys = page.getByRole("group", { name: "Tasten des Editors" });
  const Tap = async (name, times = 1) => {
    for (let i = 0; i < times; ++i) {
      await keys.getByRole("button", { name, exact: true }).tap();
      await WaitUntilIdle(page);
    }
  };
  const Type = async (text) => {
    await page.getByLabel("Text für das Programm").pressSequentially(text);
    await WaitUntilIdle(page);
  };

  await page.getByRole("button", { name: "Neues Bild" }).tap();
  await WaitUntilIdle(page);
  await Tap("Enter");
  await Type("welt\n");
  await Type("Am Telefon gemalt\n");
  await Type("Mit den Fingern\n");
  assert.equal(await WaitForEnd(page), 0);
  RunNative("creator/pxnew", "{Enter}welt{Enter}Am Telefon gemalt{Enter}Mit den Fingern{Enter}");
  const withoutTime = (bytes) => bytes.toString("latin1").split("\r\n").filter((_, i) => i !== 3 && i !== 4).join("\r\n");
  const made = await ReadStored(page, "WELT.PXM");
  assert.equal(withoutTime(made), withoutTime(fs.readFileSync(path.join(folder, "WELT.PXM"))));
  fs.writeFileSync(path.join(folder, "WELT.PXM"), made);

  await page.getByRole("button", { name: "WELT.PXM öffnen" }).tap();
  await WaitUntilIdle(page);
  await Tap("Enter", 3);
  await Tap("Pfeil rechts", 5);
  await Tap("Pfeil runter", 3);
  await Tap("Leer (Leertaste)");
  await Tap("Taste L");
  await Tap("Pfeil rechts", 4);
  await Tap("Taste L", 2);
  await Tap("Strg+Z, zurücknehmen");
  await Tap("Strg+Y, wiederholen");
  await Tap("F5");
  await Tap("Esc");
  await Type("j");
  await Tap("Enter");
  assert.equal(await WaitForEnd(page), 0);
  RunNative("editor/pxedit", "{Enter}{Enter}{Enter}{Right 5}{Down 3} l{Right 4}ll{Ctrl+Z}{Ctrl+Y}{F5}{Esc}j{Enter}", ["WELT.PXM"]);
  for (const name of ["WELT.PXM", "NEWLINE.DAT"]) {
    assert.ok((await ReadStored(page, name)).equals(fs.readFileSync(path.join(folder, name))), `${name} as the native run's`);
  }

  // A held arrow repeats.
  const presses = await page.evaluate(async () => {
    let count = 0;
    const canvas = document.getElementById("screen");
    canvas.addEventListener("keydown", (event) => { if (event.key === "ArrowRight") count += 1; });
    const button = [...document.querySelectorAll("#touchkeys button")].find((b) => b.getAttribute("aria-label") === "Pfeil rechts");
    button.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    button.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
    const held = count;
    await new Promise((resolve) => setTimeout(resolve, 300));
    return { held, after: count };
  });
  assert.ok(presses.held >= 5, `${presses.held} presses in a held second`);
  assert.equal(presses.after, presses.held, "no press after the finger is lifted");
  await context.close();
});

test("every screen from a phone to 4K shows the whole canvas and every control, at whole device pixels, as large as fits", async () => {
  const sizes = [
    [360, 640, 2, true], [390, 844, 3, true], [844, 390, 3, true], [768, 1024, 2, true],
    [1280, 800, 1.25, false], [1366, 768, 1, false], [1920, 1080, 1.5, false], [3840, 2160, 1, false],
  ];
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const first = await OpenPage(context, server.url);
  await first.close();
  for (const [width, height, deviceScaleFactor, touch] of sizes) {
    const sized = await browser.newContext({ viewport: { width, height }, deviceScaleFactor, hasTouch: touch, isMobile: touch });
    const page = await OpenPage(sized, server.url);
    await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
    await WaitUntilIdle(page);
    await TypeKeys(page, "xxx");
    await WaitUntilIdle(page);
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      // The canvas's size in device pixels as laid out, to the layout's own
      // precision (1/64 of a CSS pixel).
      const devicePixels = [canvas.getBoundingClientRect().width * devicePixelRatio, canvas.getBoundingClientRect().height * devicePixelRatio];
      const box = document.getElementById("screenbox");
      const shown = canvas.getBoundingClientRect();
      const ratio = devicePixelRatio;
      const controls = [...document.querySelectorAll("button, input:not([hidden])")].filter((b) => b.offsetParent !== null);
      return {
        scrollWidth: document.documentElement.scrollWidth, innerWidth,
        canvas: [canvas.width, canvas.height], devicePixels,
        inside: shown.left >= 0 && shown.right <= innerWidth,
        box: [box.clientWidth * ratio, box.clientHeight * ratio],
        outside: controls.filter((b) => b.getBoundingClientRect().right > innerWidth + 0.5).map((b) => b.textContent),
      };
    });
    const what = `${width}×${height} at ${deviceScaleFactor}`;
    assert.ok(seen.scrollWidth <= seen.innerWidth, `${what}: no horizontal scrolling (${seen.scrollWidth})`);
    assert.ok(seen.inside, `${what}: the whole canvas`);
    assert.deepEqual(seen.outside, [], `${what}: every control visible`);
    assert.ok(seen.devicePixels.every((shown, i) => Math.abs(shown - seen.canvas[i]) < 0.05),
              `${what}: one canvas pixel a device pixel (${seen.devicePixels} for ${seen.canvas})`);
    const scale = seen.canvas[0] / 640;
    assert.ok(Number.isInteger(scale), `${what}: a whole scale`);
    assert.ok((scale + 1) * 640 > seen.box[0] || (scale + 1) * 480 > seen.box[1], `${what}: scale ${scale} is the largest that fits ${seen.box}`);
    await sized.close();
  }
  await context.close();
});

test("the keyboard reaches every control with its name, leaves the screen by the documented key and comes back after a button", async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 }, acceptDownloads: true });
  const page = await OpenPage(context, server.url);
  const tree = await page.locator("body").ariaSnapshot();
  for (const line of ['application "Pixmora-Bildschirm"', 'button "HAUS.PXM öffnen"', 'button "HAUS.PXM als PNG herunterladen"',
    'button "HAUS.PXM als GIF-Zeitraffer herunterladen"', 'button "HAUS.PXM laden"', 'button "Hochladen"', "status"]) {
    assert.ok(tree.includes(line), `the accessibility tree names ${line}`);
  }
  assert.match(await page.locator("#keyhint").textContent(), /Umschalt.*Tab/, "the key that leaves the screen is shown beside it");
  // The screen's text reaches screen readers through a live region: the banner,
  // then the editor's status line as the cursor moves.
  const ScreenText = () => page.locator("#screen-text[aria-live=polite]").textContent();
  assert.match(await ScreenText(), /Pixmora Editor/);
  await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx{Right 7}");
  await WaitUntilIdle(page);
  assert.match(await ScreenText(), /X1: 7 Y1: 0/);

  await page.locator("#screen").focus();
  await page.keyboard.press("Shift+Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest("aside") !== null), true, "Shift+Tab leaves the screen");
  const reached = [];
  for (let i = 0; i < 8; ++i) {
    reached.push(await page.evaluate(() => document.activeElement.getAttribute("aria-label") || document.activeElement.textContent));
    await page.keyboard.press("Tab");
  }
  assert.ok(reached.includes("Hochladen"), `Tab reaches "Hochladen": ${reached.join(", ")}`);

  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "HAUS.PXM als PNG herunterladen" }).click()]);
  assert.equal(download.suggestedFilename(), "HAUS.png");
  await page.waitForFunction(() => document.activeElement === document.getElementById("screen"));
  await context.close();
});

test("axe-core finds no violation of WCAG 2.2 AA or its best practices, wide and on a phone", async () => {
  for (const options of [{ viewport: { width: 1400, height: 1000 } }, kPhone]) {
    const context = await browser.newContext(options);
    const page = await OpenPage(context, server.url);
    await page.addScriptTag({ path: axePath });
    const violations = await page.evaluate(async () => {
      const result = await window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] } });
      return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
    });
    assert.deepEqual(violations, [], options.viewport.width + " px");
    await context.close();
  }
});

test("AltGr typed as Ctrl+Alt reaches the program as its character", async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await OpenPage(context, server.url);
  await page.evaluate(() => window.pixmora.Start("pxnew"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xaltgr{Enter}a");
  await page.evaluate(() => document.getElementById("screen").dispatchEvent(
    new KeyboardEvent("keydown", { key: "@", ctrlKey: true, altKey: true, bubbles: true, cancelable: true })));
  await TypeKeys(page, "b{Enter}c{Enter}");
  assert.equal(await WaitForEnd(page), 0);
  assert.ok((await ReadStored(page, "ALTGR.PXM")).toString("latin1").includes("\r\na@b\r\n"));
  await context.close();
});

test("a click or a tap on the screen places the cursor there, as arrow keys would have taken it", async () => {
  const rows = [
    { what: "a click moves the cursor", keys: "", at: [120, 90], after: "", options: { viewport: { width: 1400, height: 1000 } } },
    { what: "a click in draw mode sets the points along the way", keys: "{Tab}", at: [200, 150], after: "{Tab}", options: { viewport: { width: 1400, height: 1000 } } },
    { what: "a tap on a phone moves the cursor and a line's free end", keys: "l", at: [300, 40], after: "", options: kPhone },
  ];
  for (const [i, row] of rows.entries()) {
    RunNative("editor/pxedit", `xxx${row.keys}{click ${row.at[0]} ${row.at[1]}}${row.after}{snap click${i}}`, ["HAUS.PXM"]);
    const context = await browser.newContext(row.options);
    const page = await OpenPage(context, server.url);
    await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
    await WaitUntilIdle(page);
    await TypeKeys(page, "xxx" + row.keys);
    await WaitUntilIdle(page);
    const point = await PointOfPixel(page, ...row.at);
    if (row.options.hasTouch) await page.touchscreen.tap(point.x, point.y);
    else await page.mouse.click(point.x, point.y);
    await WaitUntilIdle(page);
    await TypeKeys(page, row.after);
    await WaitUntilIdle(page);
    assert.ok(await CanvasMatchesSnapshot(page, path.join(folder, `click${i}.png`)), row.what);
    assert.ok((await ReadStored(page, "NEWLINE.DAT")).equals(fs.readFileSync(path.join(folder, "NEWLINE.DAT"))), `${row.what}: the work file as the native one`);
    await context.close();
  }
});
