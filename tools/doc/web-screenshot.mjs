// Takes the pictures of the browser build for docs/web.md: the page at
// 1280 x 720 on the title screen (docs/web.png) and an emulated phone (touch,
// two device pixels to a CSS pixel) in portrait on the title screen
// (docs/web-portrait.png) and in landscape in play (docs/web-landscape.png).
// Serves SITE itself on 127.0.0.1 and drives Debian's chromium, headless with
// WebGL on SwiftShader, with the browser suite's puppeteer-core.
// Usage: node tools/doc/web-screenshot.mjs SITE_DIR OUT_DIR
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const require = createRequire(path.join(root, "tests/shells/web/package.json"));
const puppeteer = require("puppeteer-core");

const [site, out] = process.argv.slice(2).map((p) => path.resolve(p));
const FRAMES_TO_SETTLE = 30; // animation frames after the game runs, for the first pictures
const FRAMES_OF_PLAY = 90; // animation frames after play starts
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".png": "image/png", ".wav": "audio/wav", ".txt": "text/plain" };

const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = path.join(site, name === "/" ? "index.html" : name);
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const bytes = fs.readFileSync(file);
  response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
    "Content-Length": bytes.length });
  response.end(bytes);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });

const frames = (page, count) => page.evaluate((n) => new Promise((resolve) => {
  const next = () => (n-- > 0 ? requestAnimationFrame(next) : resolve());
  next();
}), count);

async function open(viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(address);
  await page.waitForFunction(() => window.tethrixPage && window.tethrixPage.state === "running",
    { timeout: 60000 });
  await frames(page, FRAMES_TO_SETTLE);
  return page;
}

try {
  const desktop = await open({ width: 1280, height: 810 });
  await desktop.screenshot({ path: path.join(out, "web.png") });
  await desktop.close();

  const phone = { isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
  const portrait = await open({ width: 390, height: 844, ...phone });
  await portrait.screenshot({ path: path.join(out, "web-portrait.png") });
  await portrait.close();

  const landscape = await open({ width: 844, height: 390, ...phone });
  await landscape.tap('[aria-label="Jump"]');
  await frames(landscape, FRAMES_OF_PLAY);
  await landscape.screenshot({ path: path.join(out, "web-landscape.png") });
  await landscape.close();
} finally {
  await browser.close();
  server.close();
}
