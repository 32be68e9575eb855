// Lighthouse (mobile, its defaults) on the page served compressed, as a static
// host serves it, with the system's Chromium: the scores of performance,
// accessibility, best practices and SEO, and the audits that lost points.
//
// node page_lighthouse.mjs WEB_BUILD
import path from "node:path";
import { createRequire } from "node:module";
import { Serve } from "./page_driver.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.resolve(here, "../lighthouse/package.json"));
const { default: lighthouse } = await import(require.resolve("lighthouse"));
const chromeLauncher = await import(require.resolve("chrome-launcher"));

const webBuild = path.resolve(process.argv[2] || "build-web");
const server = await Serve(path.join(webBuild, "page"), {}, { compress: true });
const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const chrome = await chromeLauncher.launch({ chromePath: "/usr/bin/chromium", chromeFlags: flags });
try {
  const { lhr } = await lighthouse(server.url, { port: chrome.port, output: "json", logLevel: "error",
    onlyCategories: ["performance", "accessibility", "best-practices", "seo"] });
  for (const category of Object.values(lhr.categories)) {
    console.log(`lighthouse ${category.title}: ${Math.round(category.score * 100)}`);
    for (const ref of category.auditRefs) {
      const audit = lhr.audits[ref.id];
      if (ref.weight > 0 && audit.score !== null && audit.score < 1) console.log(`  ${audit.id}: ${audit.displayValue || audit.score}`);
    }
  }
} finally {
  await chrome.kill();
  server.close();
}
