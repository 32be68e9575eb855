// The README's picture of the page: the editor with HAUS.PXM beside the folder.
// node page_screenshot.mjs WEB_BUILD OUT.png
import path from "node:path";
import { chromium } from "../node_modules/playwright-core/index.mjs";
import { Serve, LaunchChromium, TypeKeys, WaitUntilIdle } from "./page_driver.mjs";

const [webBuild, out] = process.argv.slice(2).map((p) => path.resolve(p));
const server = await Serve(path.join(webBuild, "page"));
const browser = await LaunchChromium(chromium);
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 620 } });
  await page.goto(server.url);
  await WaitUntilIdle(page);
  await page.evaluate(() => window.pixmora.OpenInEditor("HAUS.PXM"));
  await WaitUntilIdle(page);
  await TypeKeys(page, "xxx{Right 200}{Down 120}");
  await WaitUntilIdle(page);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.close();
}
