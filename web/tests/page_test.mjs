// The web page's tests in a real headless Chromium: a session typed into the
// page is compared, step by step, pixel for pixel with the native headless
// display's snapshots of the same keys; the files it leaves must survive a
// reload byte for byte as a native run writes them; F5 saves and never reloads.
//
// node page_test.mjs NATIVE_BUILD WEB_BUILD
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { Serve, LaunchChromium, OpenPage, TypeKeys, WaitUntilIdle, WaitForEnd, CanvasMatchesSnapshot, PngsMatch } from "./page_driver.mjs";

const [nativeBuild, webBuild] = process.argv.slice(2).map((p) => path.resolve(p));
const samples = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../samples");

let failures = 0;
function Check(ok, what) {
  console.log((ok ? "ok     " : "FAILED ") + what);
  if (!ok) failures += 1;
}

// The native programs in a folder of their own with the samples, as the page's
// first visit has them; each step's screen is snapped when the program next asks.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "pixmora-web-"));
for (const name of fs.readdirSync(samples)) fs.copyFileSync(path.join(samples, name), path.join(folder, name));
function RunNative(program, steps, prefix, end = "") {
  const script = steps.map((keys, i) => keys + `{snap ${prefix}${i}}`).join("") + end;
  try {
    execFileSync(path.join(nativeBuild, program), [], { cwd: folder, input: script, env: { ...process.env, PXM_DISPLAY: "headless" }, stdio: ["pipe", "ignore", "ignore"] });
  } catch (error) {
    // A script that runs out after its last step: switched off, status 3.
    if (error.status !== 3) throw error;
  }
}

// pxnew: a title with ä ö ü ß; then pxedit on it drawing every figure, the
// help, the menu with a mode switch, a quick save, and the exit dialogue.
const creatorSteps = ["x", "welt{Enter}", "Grüße aus Köln und süß{Enter}"];
const creatorEnd = "Ein Test{Enter}";
const editorSteps = [
  "x", "welt{Enter}", "x", "xx",
  "{Right 40}{Down 30} ",                       // a point
  "{Tab}{Right 12}{Down 3}{Tab}",                // a trail in draw mode
  "l{Right 60}{Down 20}ll",                      // a line
  "{Right 10}lb{Right 30}{Down 25}ll",           // a box
  "lbf{Left 20}{Down 10}ll",                     // a filled box
  "{Right 40}e{Up 12}ee",                        // a circle
  "{Left 90}{Up 20}p",                           // a flood fill
  "{Ctrl+Z}", "{Ctrl+Y}",                        // the fill taken back and brought back
  "{F1}", "x",
  "{F3}", "3", "2", "{Esc}",                     // mode 13
  "{F5}",
  "+{Right 5} ",
  "{Esc}",
];
const editorEnd = "jx";

const server = await Serve(webBuild);
const browser = await LaunchChromium(chromium);
try {
  const page = await OpenPage(browser, server.url);

  // The creator, step by step against its snapshots.
  RunNative("creator/pxnew", creatorSteps, "new", creatorEnd);
  await page.evaluate(() => window.pixmora.Start("pxnew"));
  await WaitUntilIdle(page);
  for (let i = 0; i < creatorSteps.length; ++i) {
    await TypeKeys(page, creatorSteps[i]);
    await WaitUntilIdle(page);
    Check(await CanvasMatchesSnapshot(page, path.join(folder, `new${i}.png`)), `pxnew step ${i + 1} (${creatorSteps[i]}) as the headless display shows it`);
  }
  // At the title prompt the text cursor blinks over the canvas, whose pixels
  // (checked above) stay the frame's; typing moves it on by one cell.
  const CursorAt = () => page.evaluate(() => ({ cell: window.pixmora.cursor(), width: document.getElementById("screen").width, height: document.getElementById("screen").height }));
  const atPrompt = await CursorAt();
  await TypeKeys(page, "a");
  await WaitUntilIdle(page);
  const typed = await CursorAt();
  Check(atPrompt.cell !== null && atPrompt.cell.width > 0 && atPrompt.cell.height > 0 &&
        atPrompt.cell.x + atPrompt.cell.width <= atPrompt.width && atPrompt.cell.y + atPrompt.cell.height <= atPrompt.height,
        "a program waiting for typed keys shows the text cursor inside the canvas");
  Check(typed.cell !== null && typed.cell.x === atPrompt.cell.x + atPrompt.cell.width && typed.cell.y === atPrompt.cell.y,
        "a typed character moves the text cursor on by one cell");
  await TypeKeys(page, "{Backspace}");
  await TypeKeys(page, creatorEnd);
  const creatorStatus = await WaitForEnd(page);
  Check(creatorStatus === 0, "pxnew ends with status 0 and the page says so");
  Check((await CursorAt()).cell === null, "an ended program shows no text cursor");
  // The creation date and time are the page's: the native editor starts from
  // the very picture the page made.
  const made = Buffer.from(await page.evaluate(() => Array.from(window.pixmora.readFile("WELT.PXM"))));
  const nativeMade = fs.readFileSync(path.join(folder, "WELT.PXM"));
  const withoutTime = (bytes) => bytes.toString("latin1").split("\r\n").filter((_, i) => i != 3 && i != 4).join("\r\n");
  Check(withoutTime(made) === withoutTime(nativeMade), "WELT.PXM as pxnew writes it natively (but for its creation time)");
  fs.writeFileSync(path.join(folder, "WELT.PXM"), made);

  // The editor, step by step.
  RunNative("editor/pxedit", editorSteps, "edit", editorEnd);
  await page.evaluate(() => window.pixmora.Start("pxedit"));
  await WaitUntilIdle(page);
  let allSteps = true;
  for (let i = 0; i < editorSteps.length; ++i) {
    // A mark that a reload would lose.
    await page.evaluate(() => { window.notReloaded = true; });
    await TypeKeys(page, editorSteps[i]);
    await WaitUntilIdle(page);
    const same = await CanvasMatchesSnapshot(page, path.join(folder, `edit${i}.png`));
    if (!same) allSteps = false;
    Check(same, `pxedit step ${i + 1} (${editorSteps[i]}) as the headless display shows it`);
    if (editorSteps[i] === "{F5}") {
      const [kept, saved, work] = await page.evaluate(() => [window.notReloaded === true,
        Array.from(window.pixmora.readFile("WELT.PXM")), Array.from(window.pixmora.readFile("NEWLINE.DAT"))]);
      Check(kept && saved.length == work.length && saved.every((b, k) => b == work[k]),
            "F5 in the page saves (the picture is the work file) and does not reload it");
    }
  }
  await TypeKeys(page, editorEnd);
  Check((await WaitForEnd(page)) === 0, "pxedit ends with status 0 after saving");

  // A reload keeps the picture and the work file, byte for byte the native ones.
  await page.reload();
  await WaitUntilIdle(page);
  for (const name of ["WELT.PXM", "NEWLINE.DAT"]) {
    const kept = Buffer.from(await page.evaluate((n) => Array.from(window.pixmora.readFile(n)), name));
    Check(kept.equals(fs.readFileSync(path.join(folder, name))), `${name} after a reload, byte for byte the native run's`);
  }

  // A file downloads with its very bytes.
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.locator("#files li", { hasText: "WELT.PXM" }).getByRole("button", { name: "Laden" }).click(),
  ]);
  const downloaded = await download.path();
  Check(fs.readFileSync(downloaded).equals(fs.readFileSync(path.join(folder, "WELT.PXM"))), "WELT.PXM downloads byte for byte");

  // The page's PNG has pxrender's pixels.
  execFileSync(path.join(nativeBuild, "exporter/pxrender"), ["WELT.PXM", "welt-native.png"], { cwd: folder });
  const [pngDownload] = await Promise.all([
    page.waitForEvent("download"),
    page.locator("#files li", { hasText: "WELT.PXM" }).getByRole("button", { name: "PNG" }).click(),
  ]);
  Check(pngDownload.suggestedFilename() === "WELT.png", "the PNG downloads as WELT.png");
  Check(await PngsMatch(page, fs.readFileSync(await pngDownload.path()), fs.readFileSync(path.join(folder, "welt-native.png"))),
        "the page's PNG has pxrender's pixels");

  // The page codes the timelapse on its one thread, pxrender on several: the
  // GIF is the same, byte for byte.
  execFileSync(path.join(nativeBuild, "exporter/pxrender"), ["WELT.PXM", "welt-native.gif", "--timelapse"], { cwd: folder });
  const [gifDownload] = await Promise.all([
    page.waitForEvent("download"),
    page.locator("#files li", { hasText: "WELT.PXM" }).getByRole("button", { name: "GIF" }).click(),
  ]);
  Check(gifDownload.suggestedFilename() === "WELT.gif", "the timelapse downloads as WELT.gif");
  Check(fs.readFileSync(await gifDownload.path()).equals(fs.readFileSync(path.join(folder, "welt-native.gif"))),
        "the page's GIF timelapse is pxrender's, byte for byte");

  // A picture uploaded through the page's file input opens: the editor shows it
  // as the native one does.
  const haus = fs.readFileSync(path.join(samples, "HAUS.PXM"));
  await page.setInputFiles("#upload", { name: "oben.pxm", mimeType: "application/octet-stream", buffer: haus });
  await page.waitForFunction(() => window.pixmora.files().includes("OBEN.PXM"), null, { timeout: 10000 });
  fs.copyFileSync(path.join(samples, "HAUS.PXM"), path.join(folder, "OBEN.PXM"));
  RunNative("editor/pxedit", ["xoben{Enter}xxx"], "up");
  await page.evaluate(() => window.pixmora.OpenInEditor("OBEN.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx");
  await WaitUntilIdle(page);
  Check(await CanvasMatchesSnapshot(page, path.join(folder, "up0.png")), "an uploaded picture opens in the editor");
} finally {
  await browser.close();
  server.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
console.log(failures === 0 ? "web page: all passed" : `web page: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
