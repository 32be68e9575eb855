// The web page's tests in a real headless Chromium (node:test). A session typed
// into the page is compared, step by step, pixel for pixel with the native
// headless display's snapshots of the same keys, and its files byte for byte
// with the native run's; then the folder's keeping: one tab at a time, every
// record stored before the next key, refused writes told, uploads that never
// overwrite, pictures opened by their own names, any static host.
//
// node page_test.mjs NATIVE_BUILD WEB_BUILD
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test, before, after } from "node:test";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { Serve, LaunchChromium, SampleFolder, ReadStored, OpenPage, TypeKeys, WaitUntilIdle, WaitForEnd, CanvasMatchesSnapshot, PngsMatch } from "./page_driver.mjs";

const [nativeBuild, webBuild] = process.argv.slice(2).map((p) => path.resolve(p));
const pageFolder = path.join(webBuild, "page");
const samples = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../samples");


// A native program on the headless display in the folder; each step's screen is
// snapped when the program next asks, as PREFIXn.png.
function RunNative(folder, program, steps, prefix, { end = "", args = [] } = {}) {
  const script = steps.map((keys, i) => keys + `{snap ${prefix}${i}}`).join("") + end;
  try {
    execFileSync(path.join(nativeBuild, program), args, { cwd: folder, input: script, env: { ...process.env, PXM_DISPLAY: "headless" }, stdio: ["pipe", "ignore", "ignore"] });
  } catch (error) {
    // A script that runs out after its last step: switched off, status 3.
    if (error.status !== 3) throw error;
  }
}

const Notice = (page) => page.evaluate(() => document.getElementById("notice").textContent);
const StateText = (page) => page.evaluate(() => document.getElementById("state").textContent);

let server;
let browser;
const folders = [];
// A new browser profile: its own storage, its own lock.
const NewProfile = () => browser.newContext({ viewport: { width: 1400, height: 1000 }, acceptDownloads: true });

before(async () => {
  server = await Serve(pageFolder);
  browser = await LaunchChromium(chromium);
});
after(async () => {
  await browser.close();
  server.close();
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

test("a whole session is the native programs' screen for screen and byte for byte", async (t) => {
  const folder = SampleFolder("pixmora-web-");
  folders.push(folder);
  const page = await OpenPage(await NewProfile(), server.url);

  // pxnew: a title with ä ö ü ß.
  const creatorSteps = ["x", "welt{Enter}", "Grüße aus Köln und süß{Enter}"];
  const creatorEnd = "Ein Test{Enter}";
  RunNative(folder, "creator/pxnew", creatorSteps, "new", { end: creatorEnd });
  await page.evaluate(() => window.pixmora.Start("pxnew"));
  await WaitUntilIdle(page);
  for (let i = 0; i < creatorSteps.length; ++i) {
    await TypeKeys(page, creatorSteps[i]);
    await WaitUntilIdle(page);
    assert.ok(await CanvasMatchesSnapshot(page, path.join(folder, `new${i}.png`)), `pxnew step ${i + 1} (${creatorSteps[i]})`);
  }

  await t.test("the text cursor blinks over the canvas at a prompt and moves on with a typed character", async () => {
    const CursorAt = () => page.evaluate(() => ({ cell: window.pixmora.cursor(), width: document.getElementById("screen").width, height: document.getElementById("screen").height }));
    const atPrompt = await CursorAt();
    await TypeKeys(page, "a");
    await WaitUntilIdle(page);
    const typed = await CursorAt();
    assert.ok(atPrompt.cell !== null && atPrompt.cell.width > 0 && atPrompt.cell.height > 0 &&
              atPrompt.cell.x + atPrompt.cell.width <= atPrompt.width && atPrompt.cell.y + atPrompt.cell.height <= atPrompt.height);
    assert.equal(typed.cell.x, atPrompt.cell.x + atPrompt.cell.width);
    assert.equal(typed.cell.y, atPrompt.cell.y);
    await TypeKeys(page, "{Backspace}");
  });

  await TypeKeys(page, creatorEnd);
  assert.equal(await WaitForEnd(page), 0, "pxnew ends with status 0");
  assert.equal(await page.evaluate(() => window.pixmora.cursor()), null, "an ended program shows no text cursor");
  // The creation date and time are the page's: the native editor starts from
  // the very picture the page made.
  const made = await ReadStored(page, "WELT.PXM");
  const withoutTime = (bytes) => bytes.toString("latin1").split("\r\n").filter((_, i) => i !== 3 && i !== 4).join("\r\n");
  assert.equal(withoutTime(made), withoutTime(fs.readFileSync(path.join(folder, "WELT.PXM"))), "WELT.PXM as pxnew writes it natively");
  fs.writeFileSync(path.join(folder, "WELT.PXM"), made);

  // pxedit drawing every figure, a take-back, the help, the menu with a mode
  // switch, a quick save and the exit dialogue.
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
  RunNative(folder, "editor/pxedit", editorSteps, "edit", { end: "jx" });
  await page.evaluate(() => window.pixmora.Start("pxedit"));
  await WaitUntilIdle(page);
  for (let i = 0; i < editorSteps.length; ++i) {
    // A mark that a reload would lose.
    await page.evaluate(() => { window.notReloaded = true; });
    await TypeKeys(page, editorSteps[i]);
    await WaitUntilIdle(page);
    assert.ok(await CanvasMatchesSnapshot(page, path.join(folder, `edit${i}.png`)), `pxedit step ${i + 1} (${editorSteps[i]})`);
    if (editorSteps[i] === "{F5}") {
      assert.ok(await page.evaluate(() => window.notReloaded === true), "F5 in the page does not reload it");
      assert.deepEqual(await ReadStored(page, "WELT.PXM"), await ReadStored(page, "NEWLINE.DAT"), "F5 saves the work file into the picture");
    }
  }
  await TypeKeys(page, "jx");
  assert.equal(await WaitForEnd(page), 0, "pxedit ends with status 0 after saving");

  await t.test("a reload keeps the picture and the work file, byte for byte the native ones", async () => {
    await page.reload();
    await WaitUntilIdle(page);
    for (const name of ["WELT.PXM", "NEWLINE.DAT"]) {
      assert.ok((await ReadStored(page, name)).equals(fs.readFileSync(path.join(folder, name))), name);
    }
  });

  await t.test("a file downloads with its very bytes", async () => {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "WELT.PXM laden", exact: true }).click(),
    ]);
    assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(path.join(folder, "WELT.PXM"))));
  });

  await t.test("the PNG has pxrender's pixels and the timelapse is pxrender's, byte for byte", async () => {
    execFileSync(path.join(nativeBuild, "exporter/pxrender"), ["WELT.PXM", "welt-native.png"], { cwd: folder });
    const [png] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "WELT.PXM als PNG herunterladen", exact: true }).click(),
    ]);
    assert.equal(png.suggestedFilename(), "WELT.png");
    assert.ok(await PngsMatch(page, fs.readFileSync(await png.path()), fs.readFileSync(path.join(folder, "welt-native.png"))));
    // The page codes the timelapse on its one thread, pxrender on several.
    execFileSync(path.join(nativeBuild, "exporter/pxrender"), ["WELT.PXM", "welt-native.gif", "--timelapse"], { cwd: folder });
    const [gif] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "WELT.PXM als GIF-Zeitraffer herunterladen", exact: true }).click(),
    ]);
    assert.equal(gif.suggestedFilename(), "WELT.gif");
    assert.ok(fs.readFileSync(await gif.path()).equals(fs.readFileSync(path.join(folder, "welt-native.gif"))));
  });
});

// The keys of a short drawing on HAUS.PXM, opened by its name: three points.
const kHausPoints = ["xxx", "{Right 5} {Right 5} {Right 5} "];

test("one tab at a time holds the folder; the other says so, writes nothing, and takes over once the first has let go", async () => {
  const profile = await NewProfile();
  const first = await OpenPage(profile, server.url);
  await first.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(first);
  for (const keys of kHausPoints) {
    await TypeKeys(first, keys);
    await WaitUntilIdle(first);
  }
  const drawn = await ReadStored(first, "NEWLINE.DAT");

  const second = await OpenPage(profile, server.url);
  assert.match(await Notice(second), /in einem anderen Tab/);
  assert.equal(await second.evaluate(() => window.pixmora.running()), false, "the second tab runs no program");
  await second.getByRole("button", { name: "Hier übernehmen" }).click();
  await WaitUntilIdle(second);
  assert.match(await Notice(second), /noch geöffnet/, "no take-over while the first tab holds the folder");

  await first.close();
  await second.waitForFunction(() => document.getElementById("notice").textContent.includes("freigegeben"));
  await second.getByRole("button", { name: "Hier übernehmen" }).click();
  await WaitUntilIdle(second);
  assert.equal(await second.evaluate(() => window.pixmora.running()), true, "the second tab takes over");
  assert.ok((await ReadStored(second, "NEWLINE.DAT")).equals(drawn), "the first tab's drawing is kept");
  // A new picture made in the second tab, then the first tab's folder reopened:
  // nothing of either is removed.
  await second.evaluate(() => window.pixmora.Start("pxnew"));
  await WaitUntilIdle(second);
  await TypeKeys(second, "xneu{Enter}Neu{Enter}Neu{Enter}");
  assert.equal(await WaitForEnd(second), 0);
  await second.close();
  const third = await OpenPage(profile, server.url);
  const files = await third.evaluate(() => window.pixmora.files());
  assert.ok(files.includes("NEU.PXM") && files.includes("HAUS.PXM") && files.includes("NEWLINE.DAT"), files.join(" "));
  assert.ok((await ReadStored(third, "NEWLINE.DAT")).equals(drawn));
  await profile.close();
});

test("every record is stored before the next key: a reload or a closed tab right after drawing keeps them all", async () => {
  const folder = SampleFolder("pixmora-web-");
  folders.push(folder);
  RunNative(folder, "editor/pxedit", kHausPoints, "points", { args: ["HAUS.PXM"] });
  const expected = fs.readFileSync(path.join(folder, "NEWLINE.DAT"));
  for (const leave of ["reload", "Target.closeTarget"]) {
    const profile = await NewProfile();
    let page = await OpenPage(profile, server.url);
    await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
    await WaitUntilIdle(page);
    await TypeKeys(page, kHausPoints[0]);
    await WaitUntilIdle(page);
    // The points typed at once; the page left the moment the program waits again.
    await TypeKeys(page, kHausPoints[1]);
    await WaitUntilIdle(page);
    if (leave === "reload") {
      await page.reload();
    } else {
      const session = await profile.newCDPSession(page);
      const { targetInfo } = await session.send("Target.getTargetInfo");
      await session.send("Target.closeTarget", { targetId: targetInfo.targetId }).catch(() => {});
      page = await profile.newPage();
      await page.goto(server.url);
    }
    await WaitUntilIdle(page);
    assert.ok((await ReadStored(page, "NEWLINE.DAT")).equals(expected), `after a ${leave}: the work file is the native run's`);
    await profile.close();
  }
});

test("a write the storage refuses ends in the program's error and a sentence on the page", async () => {
  const profile = await NewProfile();
  const page = await OpenPage(profile, server.url);
  await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx");
  await WaitUntilIdle(page);
  const before = await ReadStored(page, "NEWLINE.DAT");
  await page.evaluate(() => window.pixmora.refuseStorage(true));
  await TypeKeys(page, "{Right 5} ");
  const status = await WaitForEnd(page);
  assert.notEqual(status, 0);
  assert.match(await Notice(page), /verweigert \(der Speicher ist voll\)/);
  assert.match(await StateText(page), /Fehler 61/, "the program's own error, disk full");
  await page.evaluate(() => window.pixmora.refuseStorage(false));
  await page.reload();
  await WaitUntilIdle(page);
  assert.ok((await ReadStored(page, "NEWLINE.DAT")).equals(before), "what was stored before is kept");
  await profile.close();
});

// Files as the page's file input hands them over, any name included.
async function Upload(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
    const input = document.getElementById("upload");
    input.files = transfer.files;
    input.dispatchEvent(new Event("change"));
  }, files.map(({ name, bytes }) => ({ name, bytes: Array.from(bytes) })));
}

test("an upload never overwrites without asking; a name the folder cannot take is refused with a sentence", async () => {
  const profile = await NewProfile();
  const page = await OpenPage(profile, server.url);
  const haus = await ReadStored(page, "HAUS.PXM");
  const other = fs.readFileSync(path.join(samples, "FARBEN.PXM"));
  const rows = [
    { choice: "Abbrechen", files: ["HAUS.PXM"], haus },
    { choice: "Beide behalten", files: ["HAUS.PXM", "haus (2).pxm"], haus, kept: "haus (2).pxm" },
    { choice: "Ersetzen", files: ["HAUS.PXM"], haus: other },
  ];
  for (const row of rows) {
    await Upload(page, [{ name: "haus.pxm", bytes: other }]);
    await page.getByRole("dialog").getByRole("button", { name: row.choice }).click();
    await WaitUntilIdle(page);
    const files = await page.evaluate(() => window.pixmora.files());
    for (const name of row.files) assert.ok(files.includes(name), `${row.choice}: ${files.join(" ")}`);
    assert.ok(!files.includes("haus.pxm"), `${row.choice}: no second file of the same name but for case`);
    assert.ok((await ReadStored(page, "HAUS.PXM")).equals(row.haus), `${row.choice}: HAUS.PXM`);
    if (row.kept) assert.ok((await ReadStored(page, row.kept)).equals(other));
  }
  for (const [name, why] of [["a/b.pxm", /Schrägstrich/], [".geheim.pxm", /Punkt/], ["x".repeat(252) + ".pxm", /länger als 255 Bytes/]]) {
    await Upload(page, [{ name, bytes: other }]);
    await page.waitForFunction(() => document.getElementById("notice").textContent !== "");
    assert.match(await Notice(page), why, name);
    assert.ok(!(await page.evaluate(() => window.pixmora.files())).some((f) => f.includes("geheim") || f.startsWith("xxxx") || f === "b.pxm"));
    await page.evaluate(() => { document.getElementById("notice").textContent = ""; });
  }
  await profile.close();
});

test("Öffnen opens a stored picture by its own name, as pxedit PICTURE does", async () => {
  const folder = SampleFolder("pixmora-web-");
  folders.push(folder);
  const profile = await NewProfile();
  const page = await OpenPage(profile, server.url);
  const haus = fs.readFileSync(path.join(samples, "HAUS.PXM"));
  const names = ["gartenhaus.pxm", "Mein Bild (1).pxm", "Bäume.pxm", "bild", "L".repeat(236) + ".pxm"];
  for (const [i, name] of names.entries()) {
    fs.writeFileSync(path.join(folder, name), haus);
    RunNative(folder, "editor/pxedit", ["xxx"], `open${i}-`, { args: [name] });
    await Upload(page, [{ name, bytes: haus }]);
    await page.waitForFunction((n) => window.pixmora.files().includes(n), name);
    await page.getByRole("button", { name: `${name} öffnen`, exact: true }).click();
    await WaitUntilIdle(page);
    await TypeKeys(page, "xxx");
    await WaitUntilIdle(page);
    assert.ok(await CanvasMatchesSnapshot(page, path.join(folder, `open${i}-0.png`)), name);
  }
  // A name the editor cannot write in its code page: refused as natively, in words.
  await Upload(page, [{ name: "Bäume☃.pxm", bytes: haus }]);
  await page.waitForFunction(() => window.pixmora.files().includes("Bäume☃.pxm"));
  await page.evaluate(() => window.pixmora.OpenInEditor("Bäume☃.pxm"));
  assert.equal(await WaitForEnd(page), 2);
  assert.match(await StateText(page), /der Name hat Zeichen, die Pixmora nicht schreiben kann/);
  await profile.close();
});

test("the page starts from a host that sends the program as application/octet-stream, and says why when it cannot", async () => {
  const generic = await Serve(pageFolder, { ".wasm": "application/octet-stream" });
  const profile = await NewProfile();
  const page = await OpenPage(profile, generic.url);
  assert.equal(await page.evaluate(() => window.pixmora.running()), true, "the editor runs");
  assert.equal((await page.request.get(generic.url + "favicon.svg")).status(), 200, "a favicon");
  generic.close();

  // A host without the program: a sentence, not a black screen.
  const empty = fs.mkdtempSync(path.join(os.tmpdir(), "pixmora-host-"));
  folders.push(empty);
  for (const name of fs.readdirSync(pageFolder)) if (name !== "pixmora.wasm") fs.cpSync(path.join(pageFolder, name), path.join(empty, name), { recursive: true });
  const broken = await Serve(empty);
  const brokenPage = await (await NewProfile()).newPage();
  await brokenPage.goto(broken.url);
  await brokenPage.waitForFunction(() => document.getElementById("notice").textContent !== "");
  assert.match(await Notice(brokenPage), /ließ sich nicht laden: .*404/);
  broken.close();

  // Opened from the disk: how to serve it.
  const fromDisk = await profile.newPage();
  await fromDisk.goto("file://" + path.join(pageFolder, "index.html"));
  assert.match(await StateText(fromDisk), /make web-serve/);
  await profile.close();
});

test("make web leaves only what a host needs in the page's folder", () => {
  const listed = fs.readdirSync(pageFolder, { recursive: true }).sort();
  assert.deepEqual(listed, ["export_worker.js", "favicon.svg", "index.html", "manifest.webmanifest", "page.css", "page.js", "pixmora.js", "pixmora.wasm", "samples",
    "samples/FARBEN.PXM", "samples/HAUS.PXM", "samples/REGENBOG.PXM", "service_worker.js", "stored_folder.js"]);
});
