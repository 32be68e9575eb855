// The README's pictures of the page: the editor with HAUS.PXM beside the folder,
// and the same on a phone with its touch keys.
// node page_screenshot.mjs WEB_BUILD OUT.png [PHONE.png]
import path from "node:path";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { Serve, LaunchChromium, TypeKeys, WaitUntilIdle } from "./page_driver.mjs";

const [webBuild, out, phoneOut] = process.argv.slice(2).map((p) => path.resolve(p));
const server = await Serve(path.join(webBuild, "page"));
const browser = await LaunchChromium(chromium);
try {
  const shots = [[{ viewport: { width: 1000, height: 620 } }, out, false]];
  if (phoneOut) shots.push([{ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true }, phoneOut, true]);
  for (const [options, file, fullPage] of shots) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await page.goto(server.url);
    await WaitUntilIdle(page);
    await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
    await WaitUntilIdle(page);
    await TypeKeys(page, "xxx{Right 200}{Down 120}");
    await WaitUntilIdle(page);
    await page.screenshot({ path: file, fullPage });
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
