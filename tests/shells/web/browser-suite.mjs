// The browser suite: the served folder of the browser build (tools/web.sh
// build) in Debian's chromium, headless with WebGL on SwiftShader, driven
// by puppeteer-core as a player meets the page. Each case opens the page
// afresh (a fresh game) and reads it back from screenshots of the canvas,
// the page's console and the mixer's own output, which the page collects
// when window.tethrixPage.mixed is an array.
//   title, play and sound  the title screen on pixels; z starts and jumps,
//                          running right takes the floor heart; the jump's
//                          and the pickup's exact samples in what the mixer
//                          produced; the game's keys do nothing else on the
//                          page; Escape ends the game; no console errors
//   controller and resize  a scripted standard pad (the page's
//                          navigator.getGamepads, put in before the module
//                          starts, and its connect and disconnect events):
//                          A starts play, the stick inside the dead zone
//                          presses nothing and past it runs to the floor
//                          heart, a pad pulled out while it runs lets go;
//                          then the drawing buffer follows the canvas in
//                          device pixels and the picture letterboxes both
//                          ways; F11 makes the game's element fullscreen
//                          (Mute and Help on it) and back; a WebGL context
//                          lost in fullscreen is reported there
//   missing picture        data/planet.png not served: the loader's two lines
//                          in the console, the page's line about it with
//                          "Try again" and the substitute on the quad; the
//                          file back, Try again loads the real picture
//   no WebGL               a browser without it gets the page's plain text
//   frame cost             WebGL calls counted per frame on the title and in
//                          play (at most one error query, and one a second,
//                          no location look-ups) and the frame rate beside a
//                          bare WebGL page's in the same browser (at least
//                          half); an error seen turns the per-call checks on
//   unlimited frame rates  the same with the browser's frame-rate limit off,
//                          printed as a share of the bare page's (a figure)
//   sound before a gesture a controller's jump before the first click is
//                          dropped, not heard when the click starts the sound
//   sound off the main     the audio worklet plays: key-down to the jump's
//     thread               first sample under 50 ms in the median, and no
//                          underrun with the page's thread blocked 100 ms
//                          once a second for 10 s
//   sound without a        a browser without AudioWorklet plays the jump
//     worklet              through the ScriptProcessorNode
//   mute                   what reaches the speaker (a worklet of the suite's
//                          on the page's output): silent when muted, also
//                          after a reload, while the mixer still makes the
//                          jump; a jump heard once unmuted
//   touch, portrait        an emulated phone (390 x 844, touch, a notch and
//                          a home bar): a finger on Right from the first
//                          moments (the module held back) shows pressed; the
//                          picture at full width above the controls, which
//                          lie along the bottom, every button at least 44 px
//                          and clear of the insets; "Tap to start" below the
//                          picture; a tap on the picture starts play and the
//                          held Right runs to the floor heart; a tap on Jump
//                          jumps; a finger sliding off Right lets go
//   touch, landscape       844 x 390: the picture at least 90 % of the
//                          height, its hearts clear of the controls, the
//                          footer behind Help; a tap on Jump starts play with
//                          the jump's sound; Right and Jump held together run
//                          and jump; the game waits while Help is open
//   touch, tablet          820 x 1180 portrait: the screen used whole, larger
//                          controls; in fullscreen the controls, Mute and
//                          Help are there with the picture
//   the page's edges       one loading bar over a slow line, its whole all
//                          the bytes the page fetches from the first number
//                          on, a .wasm served with another type, Play again
//                          focused after Escape (Enter, then Z, start a new
//                          game), the favicon
//   offline and            the manifest and its icons as chromium reads them,
//     installable          installable; after one visit the page plays with
//                          the network off (CDP), and a new build's worker
//                          replaces the cache
//   failed load            the .wasm refused once: the page says so, "Try
//                          again" focused, which then starts the game
//   fatal exit             a program that does not link: the game stops and
//                          the console opens at its last line
//   fullscreen messages    a fatal exit and the game's end (a controller's
//                          Back and Start) in fullscreen show their messages
//   no JavaScript          the page says it needs it
//   tapes, keys            Record starts a fresh run, played with keys;
//                          Save tape downloads it: the browser's first line,
//                          17 significant digits, the keys held; the desktop's
//                          tethrix-replay and the browser build's print the
//                          same lines for it, to the heart the page showed;
//                          the page shows it again (Open tape) to the state
//                          that tethrix-replay --last prints
//   tapes, touch           the same on an emulated phone, played with the
//                          touch controls
//   tapes, playing         a tape recorded by the desktop game, named in the
//                          page's address: shown at its recorded pace, the
//                          game's keys doing nothing, to the state that
//                          tethrix-replay --last prints; Escape leaves it; a
//                          bad tape, picked or dropped, refused with the
//                          desktop's message; an
//                          address that is not a plain relative path on the
//                          site is never fetched; a tape over the bound is
//                          refused, picked or addressed
// Usage: node browser-suite.mjs SITE_DIR FIND_CLIP TETHRIX REPLAY WASM_REPLAY
//   (TETHRIX_WEB_CASES=TEXT runs only the cases whose names contain TEXT)
//   SITE_DIR     the served folder (build/web), or "none" to skip
//   FIND_CLIP    the e2e_find_clip tool of the native build, which finds a
//                clip's samples in a captured stereo stream
//   TETHRIX      the native build's game, whose refusals of a bad tape the
//                page's must equal
//   REPLAY       the native build's tethrix-replay
//   WASM_REPLAY  the browser build's tethrix-replay (run by Node)
// The node packages come from this folder's lock file (tools/setup.sh test
// runs npm ci here). Every wait polls with a generous limit. Exit status 0
// when every case passes, 1 otherwise, 2 on a usage error, 77 when skipped.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";


const CHROMIUM = "/usr/bin/chromium";
const CHROMIUM_ARGS = ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
const WAIT_MS = 60000; // ms, the limit of every wait (generous: the machine may be busy)
const POLL_MS = 100; // ms between two looks
// The canvas of the cases, in CSS and drawing-buffer pixels: the window's
// 1280 x 720 for the pictures, where each texel covers several pixels and
// the comparisons with the filtered picture are exact; else a quarter of
// that, since software WebGL draws every pixel of every frame on the CPU.
const WIDTH = 1280;
const HEIGHT = 720;
const SMALL_WIDTH = 640;
const SMALL_HEIGHT = 360;
const KEY_HOLD_MS = 500; // ms, press's hold, for keys whose effect is not awaited
const STUCK_RUN_MS = 1500; // ms, the least time a stuck press is watched for
const RUN_BEFORE_PULL_MS = 150; // ms of running before the pad is pulled out
const SPACE_HALF_HEIGHT = 0.5625; // the screen space's y runs from -0.5625 to 0.5625
const ASPECT = 1.7777777777777777; // the renderer's 16:9, as a double

const FULL_HEART = [219, 43, 61]; // data/heart.png at its middle, opaque
const EMPTY_HEART = [12, 12, 19]; // data/heart_container.png at its middle, over black
const BLACK = [0, 0, 0];
const WHITE = [255, 255, 255];

if (process.argv.length !== 7) {
  console.error("usage: node browser-suite.mjs SITE_DIR FIND_CLIP TETHRIX REPLAY WASM_REPLAY");
  process.exit(2);
}
if (process.argv[2] === "none") {
  console.log("skipped: no browser build; configure this build with");
  console.log("  -DTETHRIX_WASM_BUILD_DIR=/path/to/build/wasm (tools/web.sh build makes it)");
  process.exit(77);
}
const site = path.resolve(process.argv[2]);
const findClip = path.resolve(process.argv[3]);
const tethrix = path.resolve(process.argv[4]);
const replay = path.resolve(process.argv[5]);
const wasmReplay = path.resolve(process.argv[6]);
if (!fs.existsSync(path.join(site, "index.html")) || !fs.existsSync(path.join(site, "tethrix.wasm"))) {
  console.error(`no served folder in ${site}: tools/web.sh build writes it`);
  process.exit(1);
}
let PNG;
let puppeteer;
try {
  ({ PNG } = await import("pngjs"));
  puppeteer = (await import("puppeteer-core")).default;
} catch (error) {
  console.error("the suite's node packages are missing (tools/setup.sh test installs them): " +
    error.message);
  process.exit(1);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "tethrix-web-"));

// ------------------------------------------------------------ helpers

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class CaseFailure extends Error {}
function fail(text) {
  throw new CaseFailure(text);
}

async function waitUntil(what, test) {
  const start = Date.now();
  for (;;) {
    if (await test()) {
      return;
    }
    if (Date.now() - start > WAIT_MS) {
      fail("gave up waiting for " + what);
    }
    await sleep(POLL_MS);
  }
}

// A static server of ROOT on 127.0.0.1 with the types a browser checks
// (a module served as anything but application/wasm is refused). OPTIONS:
// hold, a map of paths ("/tethrix.wasm") to promises that their answer waits
// for; failOnce, a set of paths whose first request gets 503; up, while
// it answers false, nothing is answered: the connection is dropped, as with
// no network.
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".wav": "audio/wav",
  ".txt": "text/plain",
  ".webmanifest": "application/manifest+json",
};
function serve(root, types = TYPES, options = {}) {
  const failed = new Set();
  const server = http.createServer(async (request, response) => {
    if (options.up && !options.up()) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (options.failOnce && options.failOnce.has(name) && !failed.has(name)) {
      failed.add(name);
      response.writeHead(503).end();
      return;
    }
    if (options.hold && options.hold.has(name)) {
      await options.hold.get(name);
    }
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const bytes = fs.readFileSync(file);
    response.writeHead(200, {
      "Content-Type": types[path.extname(file)] || "application/octet-stream",
      "Content-Length": bytes.length,
    });
    response.end(bytes);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// The letterboxed viewport of a WIDTH x HEIGHT drawing buffer, as the
// renderer sets it: [x, y from the bottom, width, height].
function viewport(width, height) {
  if (height > 0 && width / height < ASPECT) {
    const h = Math.trunc(width / ASPECT);
    return [0, Math.trunc((height - h) / 2), width, h];
  }
  const w = Math.trunc(ASPECT * height);
  return [Math.trunc((width - w) / 2), 0, w, height];
}

// The pixel (x from the left, y from the top) whose area holds the screen
// space point (sx, sy) in a WIDTH x HEIGHT drawing buffer.
function toPixel(sx, sy, width, height) {
  const [vx, vy, vw, vh] = viewport(width, height);
  const x = Math.floor(vx + ((sx + 1) / 2) * vw);
  const yBottom = Math.floor(vy + ((sy + SPACE_HALF_HEIGHT) / (2 * SPACE_HALF_HEIGHT)) * vh);
  return [x, height - 1 - yBottom];
}

// The pixel of the screen space point (sx, sy) at 1280 x 720 and at 640 x 360.
const at = (sx, sy) => toPixel(sx, sy, WIDTH, HEIGHT);
const atSmall = (sx, sy) => toPixel(sx, sy, SMALL_WIDTH, SMALL_HEIGHT);
// A box given by its top-left and bottom-right screen space corners, in pixels.
function box(left, top, right, bottom) {
  const [x, y] = at(left, top);
  const [x1, y1] = at(right, bottom);
  return { x, y, width: x1 - x, height: y1 - y };
}
// Middle of heart I of the hearts row: 0.07 wide from the top-left corner.
const HEART_MIDDLE = (i) => [-1 + 0.07 * i + 0.035, SPACE_HALF_HEIGHT - 0.035];
const heart = (i) => at(...HEART_MIDDLE(i));
const heartSmall = (i) => atSmall(...HEART_MIDDLE(i));

// The canvas as it shows, one image pixel per drawing-buffer pixel.
async function canvasShot(page) {
  const canvas = await page.$("#canvas");
  return PNG.sync.read(await canvas.screenshot({ type: "png" }));
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * 4;
  return [image.data[at], image.data[at + 1], image.data[at + 2]];
}

function near(got, want, tolerance) {
  return got.every((value, i) => Math.abs(value - want[i]) <= tolerance);
}

function expectPixel(image, x, y, want, tolerance, what) {
  const got = pixel(image, x, y);
  if (!near(got, want, tolerance)) {
    fail(`${what}: pixel (${x}, ${y}) is (${got}), expected (${want}) within ${tolerance}`);
  }
}

// Holds KEY down until TEST (the key's effect, WHAT) holds, then lets it go.
// The way to press a key whose effect matters: a busy machine may take
// longer over a frame than any fixed press, and a key that goes down and up
// between two of the game's frames is no press at all.
async function holdUntil(page, key, what, test) {
  await page.keyboard.down(key);
  await waitUntil(what, test);
  await page.keyboard.up(key);
}

// A press held for HOLD_MS, for keys whose effect is not awaited; where the
// effect matters, holdUntil.
async function press(page, key, holdMs = KEY_HOLD_MS) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

// A picture's RGBA texels, bilinearly filtered at a point of the texture
// (u, v from 0 to 1, v = 0 the top row; clamped to the edge texels, as the
// renderer's textures are), then premultiplied by its alpha as the sprite
// program does, over black.
function filtered(texels, width, height, u, v) {
  const tx = u * width - 0.5;
  const ty = v * height - 0.5;
  const x0 = Math.floor(tx);
  const y0 = Math.floor(ty);
  const fx = tx - x0;
  const fy = ty - y0;
  const clamp = (value, size) => Math.min(Math.max(value, 0), size - 1);
  const texel = (x, y) => {
    const at = (clamp(y, height) * width + clamp(x, width)) * 4;
    return texels.subarray(at, at + 4);
  };
  const result = [0, 0, 0, 0];
  const corners = [
    [x0, y0, (1 - fx) * (1 - fy)],
    [x0 + 1, y0, fx * (1 - fy)],
    [x0, y0 + 1, (1 - fx) * fy],
    [x0 + 1, y0 + 1, fx * fy],
  ];
  for (const [x, y, weight] of corners) {
    const t = texel(x, y);
    for (let i = 0; i < 4; i++) {
      result[i] += t[i] * weight;
    }
  }
  const alpha = result[3] / 255;
  return [result[0] * alpha, result[1] * alpha, result[2] * alpha, result[3]];
}

// Points of the quad (-0.8, -0.4)..(0.8, 0.4), which the title draws the
// planet picture on, compared with the picture filtered as the GPU does: at
// 1280 x 720 the quad covers pixels 128..1151 x 104..615. Points where the
// picture is not opaque show what lies behind and are left out.
const QUAD = box(-0.8, 0.4, 0.8, -0.4);
function expectQuadShows(image, texels, width, height, area, what) {
  let compared = 0;
  const differing = [];
  const STEP = 7; // pixels between two compared points
  const TOLERANCE = 8; // of 255 (3 %), for the GPU's filtering arithmetic
  const DIFFERING_SHARE = 0.02; // of the compared points, where the picture changes fast
  for (let y = area.y; y < area.y + area.height; y += STEP) {
    for (let x = area.x; x < area.x + area.width; x += STEP) {
      const u = (x + 0.5 - QUAD.x) / QUAD.width;
      const v = (y + 0.5 - QUAD.y) / QUAD.height;
      const want = filtered(texels, width, height, u, v);
      if (want[3] < 255) {
        continue;
      }
      const got = pixel(image, x, y);
      if (!near(got, want, TOLERANCE)) {
        differing.push(`(${x}, ${y}) is (${got}), expected (${want.slice(0, 3).map(Math.round)})`);
      }
      compared += 1;
    }
  }
  if (compared < 20) {
    fail(`${what}: only ${compared} opaque points to compare`);
  }
  if (differing.length > compared * DIFFERING_SHARE) {
    fail(`${what}: ${differing.length} of ${compared} points differ by more than ${TOLERANCE}: ` +
      differing.slice(0, 5).join(", "));
  }
}

// Opens the page of the server at a viewport whose canvas is WIDTH x HEIGHT
// CSS pixels, and waits until the game runs; BEFORE_LOAD, when given, runs
// in the page before any of its scripts. Console errors, page errors and
// failed requests are kept in page.problems.
async function openGame(browser, server, width, height, beforeLoad = null, address = "/") {
  const page = await browser.newPage();
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  page.problems = [];
  page.lines = [];
  page.on("console", (message) => {
    page.lines.push(message.text());
    if (message.type() === "error") {
      page.problems.push("console error: " + message.text());
    }
  });
  page.on("pageerror", (error) => page.problems.push("page error: " + error.message));
  page.on("requestfailed", (request) => page.problems.push("request failed: " + request.url()));
  page.on("response", (response) => {
    if (response.status() >= 400) {
      page.problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  await page.setViewport({ width, height });
  await page.goto(`http://127.0.0.1:${server.address().port}${address}`);
  await waitUntil("the game to run", () =>
    page.evaluate(() => window.tethrixPage.state === "running"),
  );
  await fitCanvas(page, width, height);
  return page;
}

// Sets the viewport so that the canvas gets exactly WIDTH x HEIGHT pixels:
// the footer below it takes part of the height, more when its lines wrap.
async function fitCanvas(page, width, height) {
  const canvasIs = () =>
    page.$eval("#canvas", (c, w, h) => c.width === w && c.height === h, width, height);
  for (let attempt = 0; attempt < 3; attempt++) {
    await page.setViewport({ width, height });
    const footer = await page.$eval("footer", (element) => element.offsetHeight);
    await page.setViewport({ width, height: height + footer });
    await waitUntil("the canvas to follow the page", () =>
      page.$eval("#canvas", (c, w) => c.width === w, width),
    );
    if (await canvasIs()) {
      return;
    }
    await sleep(POLL_MS);
    if (await canvasIs()) {
      return;
    }
  }
  fail(`the canvas does not take ${width}x${height}`);
}

// Whether the player sees SELECTOR: it lies on the screen, in the
// fullscreen element when there is one, and is the topmost thing at its
// middle (or holds it).
function showsToPlayer(page, selector) {
  return page.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const full = document.fullscreenElement;
    const EDGE = 1; // px: a box of fractional size may end a pixel past the screen
    return r.width > 0 && r.height > 0 && r.left >= -EDGE && r.top >= -EDGE &&
      r.right <= window.innerWidth + EDGE && r.bottom <= window.innerHeight + EDGE &&
      top !== null && element.contains(top) && (full === null || full.contains(element));
  });
}

async function expectShown(page, selectors, where) {
  for (const selector of selectors) {
    if (!(await showsToPlayer(page, selector))) {
      const box = await page.$eval(selector, (e) => JSON.stringify(e.getBoundingClientRect()));
      fail(`${where}: ${selector} does not show (at ${box})`);
    }
  }
}

// Marks the page, so that runningAfresh tells a page loaded since then.
function markPage(page) {
  return page.evaluate(() => {
    window.loadedBefore = true;
  });
}

// Whether a page loaded since markPage (a reload, a new game) runs the game.
// While the old page goes and the new one comes, there may be no page to
// ask: that is "not yet".
async function runningAfresh(page) {
  try {
    return await page.evaluate(() =>
      !window.loadedBefore && window.tethrixPage !== undefined && window.tethrixPage.state === "running");
  } catch (error) {
    if (/context|navigat|Target closed/i.test(error.message)) {
      return false;
    }
    throw error;
  }
}

function expectNoProblems(page) {
  if (page.problems.length > 0) {
    fail("the page reported: " + page.problems.join("; "));
  }
}

// The first stereo frame from MIN_FRAME on at which the clip's samples all
// appear in MIXED (the mixer's 16-bit stereo frames, as bytes), or -1;
// find_clip checks that the two channels agree too.
function clipFrame(mixed, clip, minFrame = 0) {
  const stream = path.join(scratch, "mixed.raw");
  fs.writeFileSync(stream, mixed);
  try {
    return Number(execFileSync(findClip, [clip, stream, String(minFrame)]).toString().trim());
  } catch (error) {
    if (error.status === 1 || error.status === 3) {
      return -1;
    }
    fail(`find_clip: ${error.stdout} ${error.stderr}`);
  }
}

// Runs in the page before its scripts: one standard-mapping pad in place of
// the browser's (headless chromium has none), driven by the case through
// window.scriptedPad. Pulled out, it leaves an empty slot in
// getGamepads(), as browsers do, and its event says so.
function installScriptedPad() {
  const BUTTONS = 17; // the standard mapping's buttons
  const pad = {
    id: "scripted pad", index: 0, mapping: "standard", connected: false, timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: BUTTONS }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  const announce = (type) => {
    const event = new Event(type);
    Object.defineProperty(event, "gamepad", { value: pad });
    window.dispatchEvent(event);
  };
  window.scriptedPad = {
    connect() {
      pad.connected = true;
      pad.timestamp = performance.now();
      announce("gamepadconnected");
    },
    disconnect() {
      pad.connected = false;
      announce("gamepaddisconnected");
    },
    button(index, pressed) {
      pad.buttons[index] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
      pad.timestamp = performance.now();
    },
    axis(index, value) {
      pad.axes[index] = value;
      pad.timestamp = performance.now();
    },
  };
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    configurable: true,
    value: () => [pad.connected ? pad : null],
  });
}

// ------------------------------------------------------------ the cases

async function titlePlayAndSound(browser, server) {
  const page = await openGame(browser, server, WIDTH, HEIGHT);
  const [planetX, planetY] = at(-0.125, 0.09375); // on the globe, between the title's letters
  const titleDrawn = async () => !near(pixel(await canvasShot(page), planetX, planetY), BLACK, 8);
  await waitUntil("the title screen", titleDrawn);
  const shot = await canvasShot(page);

  // The planet's opaque globe, below the title text.
  const planet = PNG.sync.read(fs.readFileSync(path.join(site, "data/planet.png")));
  expectQuadShows(shot, planet.data, planet.width, planet.height,
    box(-0.22, -0.13, 0.22, -0.22), "the planet's globe");
  expectPixel(shot, ...at(0, -0.41), BLACK, 2, "below the planet");

  // The title's strokes, white along their centre lines.
  const strokes = [
    [-0.5, 0.2, "t: left side"],
    [-0.3, 0.0, "e: bottom bar"],
    [-0.05, 0.06, "h: lower left side"],
    [0.025, 0.125, "h: middle bar"],
    [0.35, 0.2, "i: upper right side"],
    [0.45, 0.125, "x: crossing of the diagonals"],
  ];
  for (const [sx, sy, what] of strokes) {
    expectPixel(shot, ...at(sx, sy), WHITE, 2, "title stroke (" + what + ")");
  }

  // The hearts row: three full and seven empty.
  for (let i = 0; i < 10; i++) {
    if (i < 3) {
      expectPixel(shot, ...heart(i), FULL_HEART, 12, `heart ${i} (full)`);
    } else {
      expectPixel(shot, ...heart(i), EMPTY_HEART, 6, `heart ${i} (empty)`);
    }
  }
  expectPixel(shot, ...heart(10), BLACK, 2, "after the tenth heart");

  // From here on the mixer's buffers are kept; the first key press starts
  // the sound, and the game's keys are handled before they reach the page.
  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
    window.defaultsSeen = {};
    window.addEventListener("keydown", (event) => {
      window.defaultsSeen[event.key] = event.defaultPrevented;
    });
  });
  // Play on the smaller canvas, still 16:9.
  await fitCanvas(page, SMALL_WIDTH, SMALL_HEIGHT);
  // The title's first stroke, white until play starts.
  const [strokeX, strokeY] = atSmall(-0.5, 0.2);
  const jumpClip = path.join(site, "data/jump.wav");
  // The buffers as one base64 text: typed arrays do not cross as such.
  const mixed = async () => {
    const text = await page.evaluate(() => {
      let bytes = "";
      for (const chunk of window.tethrixPage.mixed) {
        const view = new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
        for (let i = 0; i < view.length; i++) {
          bytes += String.fromCharCode(view[i]);
        }
      }
      return btoa(bytes);
    });
    return Buffer.from(text, "base64");
  };
  // z held until the jump is heard: the title frame that sees it starts
  // play, and the next frame's first step must still see it to jump.
  let jumpFrame = -1;
  await holdUntil(page, "z", "the jump's samples in the mixer's output", async () => {
    jumpFrame = clipFrame(await mixed(), jumpClip);
    return jumpFrame >= 0;
  });
  // The sound's line changed with it, and the footer may have another height.
  await fitCanvas(page, SMALL_WIDTH, SMALL_HEIGHT);
  const titleGone = async () => !near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60);
  await waitUntil("the title screen to go", titleGone);

  const fourthHeartFull = async () =>
    near(pixel(await canvasShot(page), ...heartSmall(3)), FULL_HEART, 12);
  if (await fourthHeartFull()) {
    fail("the fourth heart is full before the pickup");
  }
  await page.keyboard.down("ArrowRight");
  await waitUntil("the fourth heart to fill", fourthHeartFull);
  await page.keyboard.up("ArrowRight");
  expectPixel(await canvasShot(page), ...heartSmall(4), EMPTY_HEART, 6,
    "the fifth heart (still empty)");
  const pickupClip = path.join(site, "data/pickup_heart.wav");
  await waitUntil("the pickup's samples after the jump's", async () =>
    clipFrame(await mixed(), pickupClip, jumpFrame + 1) > jumpFrame,
  );

  await holdUntil(page, "Tab", "the page to see Tab", () =>
    page.evaluate(() => "Tab" in window.defaultsSeen),
  );
  const defaults = await page.evaluate(() => window.defaultsSeen);
  if (defaults.z !== true || defaults.ArrowRight !== true || defaults.Tab !== false) {
    fail("the page's own key handling: " + JSON.stringify(defaults) +
      " (the game's keys must be taken, others left to the page)");
  }

  await holdUntil(page, "Escape", "the page to say the game has ended", () =>
    page.evaluate(() => window.tethrixPage.state === "ended"),
  );
  const notice = await page.$eval("#notice", (element) => !element.hidden && element.innerText);
  if (!notice || !notice.includes("Reload the page to play again")) {
    fail("after Escape the page shows: " + notice);
  }
  expectNoProblems(page);
  await page.close();
}

// On the title screen with a scripted pad: A starts play; the stick past
// the dead zone runs to the floor heart, which fills the fourth heart of the
// row, and that run is timed; F4 then resets the world (the heart lies there
// again). The stick inside the dead zone does not run, and a run pulled out
// mid-way stops: both are watched for twice the timed run, so that a stuck
// press would have reached the heart, however slow the machine.
async function controller(page) {
  const pad = (call, ...args) =>
    page.evaluate((c, a) => window.scriptedPad[c](...a), call, args);
  const [strokeX, strokeY] = atSmall(-0.5, 0.2); // the title's first stroke
  const titleShows = async () => near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60);
  await waitUntil("the title screen", titleShows);
  await pad("connect");
  await pad("button", 0, true);
  await waitUntil("A to start play", async () => !(await titleShows()));
  await pad("button", 0, false);

  const fourthHeartFull = async () =>
    near(pixel(await canvasShot(page), ...heartSmall(3)), FULL_HEART, 12);
  const fourthHeartEmpty = async () =>
    near(pixel(await canvasShot(page), ...heartSmall(3)), EMPTY_HEART, 6);
  await pad("axis", 0, 0.6);
  const start = Date.now();
  await waitUntil("the stick past the dead zone to run to the fourth heart", fourthHeartFull);
  const runMs = Date.now() - start;
  await pad("axis", 0, 0);
  await holdUntil(page, "F4", "F4 to reset the world", fourthHeartEmpty);
  const watchMs = Math.max(STUCK_RUN_MS, 2 * runMs);

  await pad("axis", 0, 0.3); // 9830 of 32767: inside the dead zone
  await sleep(watchMs);
  if (await fourthHeartFull()) {
    fail(`the stick inside the dead zone ran to the fourth heart (the run takes ${runMs} ms)`);
  }
  await pad("axis", 0, 0.6);
  await sleep(RUN_BEFORE_PULL_MS);
  await pad("disconnect");
  await sleep(watchMs);
  if (await fourthHeartFull()) {
    fail(`the run went on after the pad was pulled out (the run takes ${runMs} ms)`);
  }
  await pad("axis", 0, 0);
  await pad("connect");
}

async function controllerAndResize(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, installScriptedPad);
  await controller(page);
  const heartMiddle = (width, height) => toPixel(-1 + 0.035, SPACE_HALF_HEIGHT - 0.035, width, height);

  // Taller than 16:9 with two device pixels to a CSS pixel: the drawing
  // buffer doubles, and bars lie above and below the picture.
  const shapes = [
    { width: 400, height: 300, ratio: 2, bars: "above and below" },
    { width: 800, height: 300, ratio: 1, bars: "left and right" },
  ];
  for (const shape of shapes) {
    const footer = await page.$eval("footer", (element) => element.offsetHeight);
    await page.setViewport({
      width: shape.width, height: shape.height + footer, deviceScaleFactor: shape.ratio,
    });
    const bufferWidth = shape.width * shape.ratio;
    let bufferHeight = 0;
    await waitUntil(`a ${bufferWidth}-pixel-wide drawing buffer`, async () => {
      const size = await page.$eval("#canvas", (c) => [c.width, c.height,
        c.getBoundingClientRect().height]);
      bufferHeight = size[1];
      return size[0] === bufferWidth && size[1] === Math.round(size[2] * shape.ratio);
    });
    const [vx, vy, vw, vh] = viewport(bufferWidth, bufferHeight);
    const [hx, hy] = heartMiddle(bufferWidth, bufferHeight);
    const heartFull = async () => near(pixel(await canvasShot(page), hx, hy), FULL_HEART, 12);
    await waitUntil(`the first heart at (${hx}, ${hy}) in the letterboxed picture`, heartFull);
    // A canvas of a fractional CSS height shows in a screenshot a row more
    // or less; the buffer's pixels are those from the top left.
    const shot = await canvasShot(page);
    if (shot.width !== bufferWidth || Math.abs(shot.height - bufferHeight) > shape.ratio) {
      fail(`the screenshot is ${shot.width}x${shot.height}, the buffer ${bufferWidth}x${bufferHeight}`);
    }
    const top = bufferHeight - vy - vh; // rows of the bar above the picture
    if (shape.bars === "above and below") {
      if (top < 4 || vx !== 0) {
        fail(`viewport ${[vx, vy, vw, vh]} of ${bufferWidth}x${bufferHeight} has no bars above and below`);
      }
      for (const x of [hx, Math.trunc(bufferWidth / 2)]) {
        expectPixel(shot, x, Math.trunc(top / 2), BLACK, 2, "the bar above");
        expectPixel(shot, x, bufferHeight - 1 - Math.trunc(vy / 2), BLACK, 2, "the bar below");
      }
    } else {
      if (vx < 4 || vy !== 0) {
        fail(`viewport ${[vx, vy, vw, vh]} of ${bufferWidth}x${bufferHeight} has no bars left and right`);
      }
      // (The page's Mute button lies over the top right corner.)
      for (const y of [hy, Math.trunc(bufferHeight / 2)]) {
        expectPixel(shot, Math.trunc(vx / 2), y, BLACK, 2, "the bar on the left");
      }
      for (const y of [Math.trunc(bufferHeight / 2), bufferHeight - 1 - hy]) {
        expectPixel(shot, bufferWidth - 1 - Math.trunc(vx / 2), y, BLACK, 2, "the bar on the right");
      }
    }
  }

  // F11 puts the game's element on the screen, the canvas filling it with
  // its buffer the screen's size, Mute and Help over it, and takes it back.
  await enterFullscreen(page);
  await expectShown(page, ["#mute", "#more"], "in fullscreen");
  await holdUntil(page, "F11", "the page back from fullscreen", () =>
    page.evaluate(() => document.fullscreenElement === null),
  );

  // A context lost in fullscreen: its message shows there.
  await enterFullscreen(page);
  await page.evaluate(() => {
    document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context").loseContext();
  });
  await waitUntil("the page to report the lost context", () =>
    page.evaluate(() => window.tethrixPage.state === "lost"),
  );
  const notice = await page.$eval("#notice", (element) => !element.hidden && element.innerText);
  if (!notice || !notice.includes("Reload the page")) {
    fail("after the context loss the page shows: " + notice);
  }
  await expectShown(page, ["#notice-text", "#again"], "the lost context in fullscreen");
  expectNoProblems(page);
  await page.close();
}

// F11 until the game's element fills the screen, the canvas's buffer at
// the screen's size.
async function enterFullscreen(page) {
  await holdUntil(page, "F11", "the game in fullscreen at the screen's size", () =>
    page.evaluate(() => {
      const c = document.getElementById("canvas");
      return document.fullscreenElement === document.getElementById("game") &&
        c.width === window.innerWidth && c.height === window.innerHeight;
    }),
  );
}

async function missingPicture(browser) {
  // The served folder without data/planet.png (it stays in files.txt).
  const copy = path.join(scratch, "site");
  fs.cpSync(site, copy, { recursive: true });
  fs.rmSync(path.join(copy, "data/planet.png"));
  const server = await serve(copy);
  try {
    const page = await openGame(browser, server, WIDTH, HEIGHT);
    // The substitute's row 32 column 1 is (46, 103, 66); it lands there.
    const patternDrawn = async () => !near(pixel(await canvasShot(page), ...at(-0.7625, -0.00625)), BLACK, 8);
    await waitUntil("the substitute on the title screen", patternDrawn);
    const failure = page.lines.indexOf("Failed to load image: 'data/planet.png'");
    if (failure < 0 || page.lines[failure + 1] !== "   reason: can't fopen") {
      fail("the console does not report the missing planet: " + JSON.stringify(page.lines));
    }
    if (page.lines.filter((line) => /^Failed to load (image|audio):/.test(line)).length !== 1) {
      fail("other loads failed too: " + JSON.stringify(page.lines));
    }
    // The page says it where the player looks, not only in the console.
    const said = await page.$eval("#problem-text", (e) => e.textContent);
    if (said !== "Could not load data/planet.png: the game plays on with stand-in pictures.") {
      fail("about the missing picture the page says: " + said);
    }
    await expectShown(page, ["#problem-text", "#problem-again"], "the missing picture");

    // The substitute from its definition: for row r and column c, u = c/64,
    // v = r/64, k = 4 (r XOR c), each channel the truncation of sqrt(...) x
    // k / 1.4142135, in single precision.
    const f = Math.fround;
    const SIZE = 64;
    const texels = new Uint8Array(SIZE * SIZE * 4);
    for (let r = 0; r < SIZE; r++) {
      for (let c = 0; c < SIZE; c++) {
        const u = f(c * 0.015625);
        const v = f(r * 0.015625);
        const k = f(4 * (r ^ c));
        const channel = (a, b) => Math.trunc(f(f(f(Math.sqrt(f(f(a * a) + f(b * b)))) * k) / f(1.4142135)));
        texels.set([channel(u, v), channel(f(1 - u), v), channel(f(1 - v), v), 255], (r * SIZE + c) * 4);
      }
    }
    // Spot values of the substitute itself, so that a slip in the formula
    // above cannot make the comparison meaningless.
    const texel = (r, c) => Array.from(texels.subarray((r * SIZE + c) * 4, (r * SIZE + c) * 4 + 3));
    for (const [r, c, want] of [[0, 63, [175, 2, 178]], [10, 20, [29, 59, 72]], [32, 1, [46, 103, 66]]]) {
      if (!near(texel(r, c), want, 0)) {
        fail(`substitute row ${r} column ${c} is ${texel(r, c)}, expected ${want}`);
      }
    }
    // The bands above and below the title text show the substitute, scaled
    // to the quad with linear filtering, top row at the top.
    const shot = await canvasShot(page);
    for (const band of [box(-0.79, 0.39, 0.79, 0.28), box(-0.79, -0.14, 0.79, -0.39)]) {
      expectQuadShows(shot, texels, SIZE, SIZE, band, "the substitute on the planet's quad");
    }
    // What the page reported beyond that: the file's 404 (with its URL, and
    // the browser's own line for it) and the loader's two lines.
    const expected = (problem) => problem.includes("planet.png") ||
      problem.includes("reason: can't fopen") || problem.includes("Failed to load resource");
    page.problems = page.problems.filter((problem) => !expected(problem));
    expectNoProblems(page);

    // The file back, "Try again": the real planet, and nothing to say.
    fs.copyFileSync(path.join(site, "data/planet.png"), path.join(copy, "data/planet.png"));
    await markPage(page);
    await page.click("#problem-again");
    await waitUntil("Try again to load the page again", () => runningAfresh(page));
    await fitCanvas(page, WIDTH, HEIGHT); // the console, closed now, took room before
    const [planetX, planetY] = at(-0.125, 0.09375); // on the globe, between the title's letters
    await waitUntil("the title screen", async () =>
      !near(pixel(await canvasShot(page), planetX, planetY), BLACK, 8));
    const planet = PNG.sync.read(fs.readFileSync(path.join(site, "data/planet.png")));
    expectQuadShows(await canvasShot(page), planet.data, planet.width, planet.height,
      box(-0.22, -0.13, 0.22, -0.22), "the planet's globe after Try again");
    if (!(await page.$eval("#problem", (e) => e.hidden))) {
      fail("after Try again with every file there the page still reports a problem");
    }
    await page.close();
  } finally {
    server.close();
  }
}

async function noWebGL(server) {
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, "--disable-3d-apis"],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await waitUntil("the page to give up", () =>
      page.evaluate(() => window.tethrixPage && window.tethrixPage.state === "failed"),
    );
    const notice = await page.$eval("#notice", (element) => !element.hidden && element.innerText);
    if (!notice || !notice.includes("no WebGL")) {
      fail("without WebGL the page shows: " + notice);
    }
  } finally {
    await browser.close();
  }
}

// ------------------------------------------------------------ frame cost

const MEASURE_MS = 1500; // ms of frames counted for one rate, at the least
const MEASURE_FRAMES = 10; // frames counted for one rate, at the least, however long they take
const MEASURE_LIMIT_MS = 120000; // ms; a page that draws fewer frames than that is stuck
// The rate against the bare page depends on what else the machine does, so
// it is a figure the suite prints; TETHRIX_WEB_RATE_CHECK=1 makes it a check.
const RATE_CHECKED = process.env.TETHRIX_WEB_RATE_CHECK === "1";
const ROUNDS = 3; // turns of the game and the bare page in front, the best of each kept
const RATE_SHARE = 0.5; // of the bare page's rate, the least the game may run at
const ERROR_QUERY_SECONDS = 1; // s between two WebGL error queries, after the first frames

// Runs in the page before its scripts: counts animation frames and the
// WebGL calls that are round trips to the GPU process (error queries and
// location look-ups) in window.frameCost.
function countWebGLCalls() {
  const cost = { frames: 0, getError: 0, lookups: 0 };
  window.frameCost = cost;
  const proto = WebGLRenderingContext.prototype;
  const wrap = (name, field) => {
    const original = proto[name];
    proto[name] = function (...args) {
      cost[field] += 1;
      return original.apply(this, args);
    };
  };
  wrap("getError", "getError");
  wrap("getAttribLocation", "lookups");
  wrap("getUniformLocation", "lookups");
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    requestFrame((time) => {
      cost.frames += 1;
      callback(time);
    });
}

// Frames a second and calls per frame over at least MEASURE_MS and
// MEASURE_FRAMES of the page's frames: a loaded machine draws slowly, and the
// counts a frame need frames to count.
async function measure(page) {
  return page.evaluate(async (ms, least, limit) => {
    const cost = window.frameCost;
    const before = { ...cost };
    const start = performance.now();
    const POLL_MS = 50; // ms between looks at the count
    while (performance.now() - start < limit &&
           (performance.now() - start < ms || cost.frames - before.frames < least)) {
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
    const seconds = (performance.now() - start) / 1000;
    const frames = cost.frames - before.frames;
    return {
      rate: frames / seconds,
      frames,
      seconds,
      errorQueries: cost.getError - before.getError,
      getError: (cost.getError - before.getError) / Math.max(frames, 1),
      lookups: (cost.lookups - before.lookups) / Math.max(frames, 1),
    };
  }, MEASURE_MS, MEASURE_FRAMES, MEASURE_LIMIT_MS);
}

// A page as cheap as WebGL gets: one full-canvas quad a frame, at the
// game's canvas size.
function barePage(width, height) {
  return `<!doctype html><html><body style="margin:0">
<canvas id="c" width="${width}" height="${height}" style="display:block"></canvas>
<script>
(${countWebGLCalls.toString()})();
const gl = document.getElementById("c").getContext("webgl", { alpha: false, antialias: false });
const shader = (type, source) => {
  const s = gl.createShader(type);
  gl.shaderSource(s, source);
  gl.compileShader(s);
  return s;
};
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }"));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER, "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }"));
gl.linkProgram(program);
gl.useProgram(program);
const color = gl.getUniformLocation(program, "c");
gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
let frame = 0;
const draw = () => {
  frame += 1;
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.uniform4f(color, (frame % 60) / 60, 0.5, 0.5, 1);
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  requestAnimationFrame(draw);
};
requestAnimationFrame(draw);
</script></body></html>`;
}

// The title and play at 1280 x 720 against the bare page in the same
// browser: at most one error query a frame and one a second, no look-ups,
// and (a goal,
// checked with TETHRIX_WEB_RATE_CHECK=1) at least RATE_SHARE of the bare
// page's rate. A tab behind another gets no frames, so the two take turns
// in front.
async function frameCost(browser, server) {
  const bare = await browser.newPage();
  await bare.setViewport({ width: WIDTH, height: HEIGHT });
  await bare.setContent(barePage(WIDTH, HEIGHT));
  await waitUntil("the bare page's frames", () => bare.evaluate(() => window.frameCost.frames > 10));
  const measureBare = async () => {
    await bare.bringToFront();
    return (await measure(bare)).rate;
  };

  const page = await openGame(browser, server, WIDTH, HEIGHT, countWebGLCalls);
  const [planetX, planetY] = at(-0.125, 0.09375);
  await waitUntil("the title screen", async () =>
    !near(pixel(await canvasShot(page), planetX, planetY), BLACK, 8));
  // Best of ROUNDS turns each: the machine's load comes and goes, and takes
  // more from the heavier page.
  const inFront = async () => {
    let best = null;
    let bareRate = 0;
    for (let round = 0; round < ROUNDS; round++) {
      await page.bringToFront();
      const game = await measure(page);
      if (best === null || game.rate > best.rate) {
        best = { ...game, getError: Math.max(game.getError, best ? best.getError : 0),
          lookups: Math.max(game.lookups, best ? best.lookups : 0) };
      } else {
        best.getError = Math.max(best.getError, game.getError);
        best.lookups = Math.max(best.lookups, game.lookups);
      }
      bareRate = Math.max(bareRate, await measureBare());
    }
    await page.bringToFront();
    best.bareRate = bareRate;
    return best;
  };
  const title = await inFront();
  const [strokeX, strokeY] = at(-0.5, 0.2); // the title's first stroke, white until play
  await press(page, "z");
  await waitUntil("play to start", async () =>
    !near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60));
  const play = await inFront();
  await bare.close();
  const show = (what, m) =>
    `${what} ${m.rate.toFixed(1)} frames/s (bare page ${m.bareRate.toFixed(1)}), ` +
    `${m.getError.toFixed(2)} error queries and ${m.lookups.toFixed(2)} look-ups a frame`;
  console.log(`     ${show("title", title)}; ${show("play", play)}`);
  for (const [what, m] of [["the title", title], ["play", play]]) {
    if (m.frames < MEASURE_FRAMES) {
      fail(`${what}: only ${m.frames} frames in ${MEASURE_LIMIT_MS} ms`);
    }
    if (m.getError > 1 || m.lookups > 0) {
      fail(`${what}: ${show(what, m)}; at most 1 error query and no look-ups`);
    }
    // After the first frames the error query comes once a second.
    if (m.errorQueries > Math.ceil(m.seconds / ERROR_QUERY_SECONDS) + 1) {
      fail(`${what}: ${m.errorQueries} error queries in ${m.seconds.toFixed(1)} s`);
    }
    if (m.rate < m.bareRate * RATE_SHARE) {
      const text = `${what} runs at ${m.rate.toFixed(1)} frames/s, under ${RATE_SHARE} of the bare ` +
        `page's ${m.bareRate.toFixed(1)}`;
      if (RATE_CHECKED) {
        fail(text);
      } else {
        console.log(`     goal missed in this run: ${text} (a figure here, not a failure: ` +
          "TETHRIX_WEB_RATE_CHECK=1 makes it one)");
      }
    }
  }

  // An error of the page's own making: the frame's one query sees it, says
  // so, and from then on every call is checked, to name the failing one.
  await page.evaluate(() => document.getElementById("canvas").getContext("webgl").bindBuffer(0x1234, null));
  const line = "frame: GL_INVALID_ENUM (checking every call from now on)";
  await waitUntil("the frame's check to report the error", () => page.lines.includes(line));
  const checked = await measure(page);
  if (checked.getError <= 1) {
    fail(`after an error only ${checked.getError.toFixed(2)} error queries a frame`);
  }
  expectNoProblems(page);
  await page.close();
}

// With the browser's frame-rate limit off, the rates of the title and of
// play against the bare page's, in a browser of their own, on the smaller
// canvas (software WebGL burns every core it gets at these rates): what the
// page costs beyond its drawing (goal: play at UNLIMITED_GOAL of the bare
// page). A figure, printed: it moves with the machine's load.
const UNLIMITED_ARGS = ["--disable-frame-rate-limit", "--disable-gpu-vsync"];
const UNLIMITED_GOAL = 0.4; // of the bare page's unlimited rate, in play
const UNLIMITED_ROUNDS = 1; // measures of each page, the best kept

async function unlimitedRates(server) {
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, ...UNLIMITED_ARGS],
  });
  // One page at a time, each the best of UNLIMITED_ROUNDS measures: the
  // machine's load comes and goes. The bare page before and after the game.
  const best = async (page) => {
    let rate = 0;
    for (let round = 0; round < UNLIMITED_ROUNDS; round++) {
      rate = Math.max(rate, (await measure(page)).rate);
    }
    return rate;
  };
  const measureBare = async () => {
    const bare = await browser.newPage();
    await bare.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
    await bare.setContent(barePage(SMALL_WIDTH, SMALL_HEIGHT));
    await waitUntil("the bare page's frames", () => bare.evaluate(() => window.frameCost.frames > 10));
    const rate = await best(bare);
    await bare.close();
    return rate;
  };
  try {
    let bareRate = await measureBare();
    const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, countWebGLCalls);
    const [planetX, planetY] = atSmall(-0.125, 0.09375);
    await waitUntil("the title screen", async () =>
      !near(pixel(await canvasShot(page), planetX, planetY), BLACK, 8));
    const title = await best(page);
    const [strokeX, strokeY] = atSmall(-0.5, 0.2); // the title's first stroke, white until play
    await holdUntil(page, "z", "play to start", async () =>
      !near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60));
    const play = await best(page);
    expectNoProblems(page);
    await page.close();
    bareRate = Math.max(bareRate, await measureBare());
    const share = (rate) => `${rate.toFixed(1)} frames/s (${(100 * rate / bareRate).toFixed(0)} %)`;
    console.log(`     unlimited: bare page ${bareRate.toFixed(1)} frames/s, title ${share(title)}, ` +
      `play ${share(play)}; goal: play at ${100 * UNLIMITED_GOAL} % or more`);
  } finally {
    await browser.close();
  }
}

// ------------------------------------------------------------ sound before a gesture

// The mixer's buffers that the page kept, as one stream of bytes (typed
// arrays do not cross as such: they come as one base64 text).
async function mixedBytes(page) {
  const text = await page.evaluate(() => {
    let bytes = "";
    for (const chunk of window.tethrixPage.mixed) {
      const view = new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
      for (let i = 0; i < view.length; i++) {
        bytes += String.fromCharCode(view[i]);
      }
    }
    return btoa(bytes);
  });
  return Buffer.from(text, "base64");
}

const MIXED_BUFFERS_AFTER_START = 8; // 2048-frame buffers, longer than data/jump.wav

// A controller starts play with a jump before any gesture, so the page has
// no sound yet: that jump is dropped, not heard when a click starts the
// sound; a jump after it is heard.
async function soundBeforeGesture(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, installScriptedPad);
  const pad = (call, ...args) => page.evaluate((c, a) => window.scriptedPad[c](...a), call, args);
  const [strokeX, strokeY] = atSmall(-0.5, 0.2); // the title's first stroke
  const titleShows = async () => near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60);
  await waitUntil("the title screen", titleShows);
  await pad("connect");
  await pad("button", 0, true);
  await waitUntil("A to start play (and jump)", async () => !(await titleShows()));
  await pad("button", 0, false);

  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
  });
  await page.click("#sound");
  await waitUntil(`${MIXED_BUFFERS_AFTER_START} buffers from the mixer`, () =>
    page.evaluate((n) => window.tethrixPage.mixed.length >= n, MIXED_BUFFERS_AFTER_START));
  const jumpClip = path.join(site, "data/jump.wav");
  const early = clipFrame(await mixedBytes(page), jumpClip);
  if (early >= 0) {
    fail(`the jump from before the click sounds at frame ${early} of the sound that started with it`);
  }
  await press(page, "z");
  await waitUntil("the jump after the click in the mixer's output", async () =>
    clipFrame(await mixedBytes(page), jumpClip) >= 0);
  expectNoProblems(page);
  await page.close();
}

// ------------------------------------------------------------ sound off the main thread

const LATENCY_PRESSES = 7; // jumps timed from key-down to their first sound
const LATENCY_ATTEMPTS = 30; // presses at most (one made in the air jumps not)
const JUMP_SOUND_WAIT_MS = 1000; // ms a press is held for its sound before it counts as made in the air
const LATENCY_GOAL_MS = 50; // ms, the median's limit
const STALLS = 10; // the page's thread blocked STALL_MS once every STALL_EVERY_MS
const STALL_MS = 100; // ms
const STALL_EVERY_MS = 1000; // ms

// The output is the audio worklet: the time from a key-down to the first
// sound of its jump (the event's time to the worklet's first non-zero
// sample, as the page's clock tells when it is heard) is under
// LATENCY_GOAL_MS in the median; with the page's thread blocked for STALL_MS
// once a second for STALLS seconds the worklet runs short of frames never,
// and plays on through the stalls.
async function soundOffTheMainThread(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT);
  const [strokeX, strokeY] = atSmall(-0.5, 0.2); // the title's first stroke
  const titleShows = async () => near(pixel(await canvasShot(page), strokeX, strokeY), WHITE, 60);
  await waitUntil("the title screen", titleShows);
  await page.click("#sound");
  await waitUntil("the audio worklet to play", () =>
    page.evaluate(() => window.tethrixPage.sound.mode === "worklet"));
  await page.evaluate(() => {
    window.keyDowns = [];
    window.addEventListener("keydown", (event) => {
      if (event.key === "z" && !event.repeat) {
        window.keyDowns.push(event.timeStamp);
      }
    }, true);
  });
  await holdUntil(page, "z", "z to start play", async () => !(await titleShows()));
  const sound = () => page.evaluate(() => ({ ...window.tethrixPage.sound,
    keyDown: window.keyDowns.at(-1) }));
  const silent = () => page.evaluate(() => window.tethrixPage.sound.silent);

  const latencies = [];
  for (let attempt = 0; attempt < LATENCY_ATTEMPTS && latencies.length < LATENCY_PRESSES; attempt++) {
    await waitUntil("silence before a jump", silent);
    await page.keyboard.down("z");
    let keyDown = null;
    const heard = async () => {
      const now = await sound();
      keyDown = now.keyDown;
      return now.onsets.find((time) => time >= keyDown);
    };
    const start = Date.now();
    let onset = await heard();
    while (onset === undefined && Date.now() - start < JUMP_SOUND_WAIT_MS) {
      await sleep(POLL_MS);
      onset = await heard();
    }
    await page.keyboard.up("z");
    if (onset === undefined) {
      // Made in the air, or heard late: after the silence it is known.
      await waitUntil("silence after a press", silent);
      onset = await heard();
    }
    if (onset !== undefined) {
      latencies.push(onset - keyDown);
    }
  }
  if (latencies.length < LATENCY_PRESSES) {
    fail(`only ${latencies.length} of ${LATENCY_ATTEMPTS} presses of z jumped with a sound`);
  }
  const sorted = [...latencies].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];

  await page.evaluate(() => {
    window.tethrixPage.sound.least = Infinity;
  });
  const before = await sound();
  const playedBefore = await page.evaluate(() => window.tethrixPage.sound.played);
  await page.evaluate((stalls, stallMs, everyMs) => new Promise((resolve) => {
    let done = 0;
    const id = setInterval(() => {
      const end = performance.now() + stallMs;
      while (performance.now() < end) {
        // the page's thread blocked
      }
      done += 1;
      if (done === stalls) {
        clearInterval(id);
        resolve();
      }
    }, everyMs);
  }), STALLS, STALL_MS, STALL_EVERY_MS);
  // The reports of the last stretch.
  await waitUntil("the worklet's report after the stalls", () =>
    page.evaluate((played) => window.tethrixPage.sound.played > played, playedBefore));
  const after = await sound();
  const playedAfter = await page.evaluate(() => window.tethrixPage.sound.played);
  console.log(`     key-down to first sound: median ${median.toFixed(1)} ms of ` +
    `${latencies.map((ms) => ms.toFixed(0)).join(", ")}; through the stalls ` +
    `${after.underruns - before.underruns} underruns, at least ${(after.least / 48).toFixed(0)} ms ` +
    `queued; ${after.late} late blocks in all`);
  if (after.underruns !== before.underruns) {
    fail(`${after.underruns - before.underruns} underruns with the page's thread blocked ` +
      `${STALL_MS} ms once a second`);
  }
  const playedMs = ((playedAfter - playedBefore) / 48) | 0;
  if (playedMs < STALLS * STALL_EVERY_MS * 0.9) {
    fail(`the worklet played ${playedMs} ms of sound over ${STALLS} s of stalls`);
  }
  if (median >= LATENCY_GOAL_MS) {
    fail(`key-down to the jump's first sound takes ${median.toFixed(1)} ms in the median ` +
      `(${latencies.map((ms) => ms.toFixed(0)).join(", ")})`);
  }
  expectNoProblems(page);
  await page.close();
}

// Runs in the page before its scripts: a browser without AudioWorklet (as
// any page is outside a secure context).
function removeAudioWorklet() {
  delete window.AudioWorkletNode;
  Object.defineProperty(BaseAudioContext.prototype, "audioWorklet", { value: undefined });
}

// Without an audio worklet the page plays through a ScriptProcessorNode on
// its own thread: z starts play and jumps, and the jump's samples are played.
async function soundWithoutAWorklet(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, removeAudioWorklet);
  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
  });
  const jumpClip = path.join(site, "data/jump.wav");
  await holdUntil(page, "z", "the jump's samples in the output", async () =>
    clipFrame(await mixedBytes(page), jumpClip) >= 0);
  const mode = await page.evaluate(() => window.tethrixPage.sound.mode);
  if (mode !== "script") {
    fail(`without an audio worklet the output is "${mode}"`);
  }
  expectNoProblems(page);
  await page.close();
}

// ------------------------------------------------------------ mute

// Runs in the page before its scripts: whatever the page connects to its
// audio context's destination is also fed to a worklet of the suite's own
// on the audio thread, which counts the frames that reach the speaker and
// their loudest sample, in window.outputTap (reset() starts the loudest
// sample again; resets counts those the worklet has done).
function installOutputTap() {
  const REPORT_FRAMES = 1024; // frames between two reports of the worklet
  const tap = { ready: false, frames: 0, peak: 0, resets: 0, asked: 0, port: null };
  tap.reset = () => {
    tap.asked += 1;
    tap.port.postMessage("reset");
  };
  window.outputTap = tap;
  const source = `registerProcessor("output-tap", class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.frames = 0; this.peak = 0; this.resets = 0; this.unreported = 0;
      this.port.onmessage = () => { this.peak = 0; this.resets += 1; };
    }
    process(inputs) {
      let frames = 128;
      for (const channel of inputs[0]) {
        frames = channel.length;
        for (const value of channel) this.peak = Math.max(this.peak, Math.abs(value));
      }
      this.frames += frames;
      this.unreported += frames;
      if (this.unreported >= ${REPORT_FRAMES}) {
        this.unreported = 0;
        this.port.postMessage({ frames: this.frames, peak: this.peak, resets: this.resets });
      }
      return true;
    }
  });`;
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && tap.port === null) {
      const from = this;
      tap.port = false;
      target.context.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(target.context, "output-tap");
        node.port.onmessage = (event) => Object.assign(tap, event.data);
        tap.port = node.port;
        connect.call(from, node);
        connect.call(node, target); // silent: it writes nothing
        tap.ready = true;
      });
    }
    return result;
  };
}

const OUTPUT_MARGIN_FRAMES = 4 * 2048; // frames the output may play behind the mixer

// Mute silences what reaches the speaker, not the game's sound (the mixer
// still makes the jump), and a reload keeps it; unmuted, a jump is heard.
async function mute(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, installOutputTap);
  const pressedShown = () => page.$eval("#mute", (b) => b.getAttribute("aria-pressed"));
  await page.click("#mute");
  if (await pressedShown() !== "true") {
    fail("Mute does not show pressed after a click");
  }
  await markPage(page);
  await page.reload();
  await waitUntil("the page to run again", () => runningAfresh(page));
  if (await pressedShown() !== "true") {
    fail("after a reload Mute no longer shows pressed");
  }
  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
  });
  const jumpClip = path.join(site, "data/jump.wav");
  await holdUntil(page, "z", "the jump's samples in the mixer's output", async () =>
    clipFrame(await mixedBytes(page), jumpClip) >= 0);
  await waitUntil("the output's tap", () => page.evaluate(() => window.outputTap.ready));
  const played = await page.evaluate(() => window.outputTap.frames);
  await waitUntil("the output to play past the jump", () =>
    page.evaluate((least) => window.outputTap.frames >= least, played + OUTPUT_MARGIN_FRAMES));
  const peak = await page.evaluate(() => window.outputTap.peak);
  if (peak !== 0) {
    fail(`muted, the speaker got samples up to ${peak}`);
  }

  await page.click("#mute");
  const shown = [await pressedShown(), await page.evaluate(() => localStorage.getItem("tethrix.muted"))];
  if (shown.join() !== "false,0") {
    fail("after the second click Mute shows (pressed, stored): " + shown.join());
  }
  await page.evaluate(() => window.outputTap.reset());
  await waitUntil("the tap's reset", () => page.evaluate(() => window.outputTap.resets === window.outputTap.asked));
  // A press on the ground jumps; one in the air does not: again until heard.
  await waitUntil("a jump heard from the speaker", async () => {
    await press(page, "z");
    return page.evaluate(() => window.outputTap.peak > 0);
  });
  expectNoProblems(page);
  await page.close();
}

// ------------------------------------------------------------ touch

const PORTRAIT = { width: 390, height: 844 };
const LANDSCAPE = { width: 844, height: 390 };
const TABLET = { width: 820, height: 1180 };
const PHONE_RATIO = 2; // device pixels to a CSS pixel
const CONTROLS = ["Left", "Right", "Up", "Down", "Jump", "Hook", "Reel"];
const LEAST_TARGET = 44; // px, the least width and height of a button for a finger
const PICTURE_SHARE = 0.9; // of a landscape phone's height, the least the picture takes
const BOTTOM_GAP = 16; // px, the most that the controls may leave below them, past the inset
// A notch and a home bar (as an 844 x 390 phone has them; the tablet's are
// a status bar and a home bar), in CSS pixels.
const LANDSCAPE_INSETS = { top: 0, left: 47, right: 47, bottom: 21 };
const PORTRAIT_INSETS = { top: 47, left: 0, right: 0, bottom: 34 };
const TABLET_INSETS = { top: 24, left: 0, right: 0, bottom: 20 };
const NO_INSETS = { top: 0, left: 0, right: 0, bottom: 0 };

// The page in an emulated touch device of the given CSS size, with its
// notch and home bar (INSETS, emulated; none unless given), running, its mixer's buffers kept
// from the start. WHILE_LOADING, when given, runs once the page is there,
// before the module starts (which a server that holds it back lets it).
async function openPhone(browser, server, size, insets = NO_INSETS, whileLoading = null) {
  const page = await browser.newPage();
  page.problems = [];
  page.lines = [];
  page.on("console", (message) => {
    page.lines.push(message.text());
    if (message.type() === "error") {
      page.problems.push("console error: " + message.text());
    }
  });
  page.on("pageerror", (error) => page.problems.push("page error: " + error.message));
  page.cdp = await page.createCDPSession();
  page.fingers = new Map(); // id -> [x, y]
  await page.setViewport({ ...size, isMobile: true, hasTouch: true, deviceScaleFactor: PHONE_RATIO });
  await page.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "domcontentloaded" });
  if (whileLoading) {
    await whileLoading(page);
  }
  await waitUntil("the game to run", () => page.evaluate(() => window.tethrixPage.state === "running"));
  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
  });
  return page;
}

// Where a control or another element lies, in CSS pixels.
const rectOf = (page, selector) =>
  page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
async function middleOf(page, label) {
  const r = await rectOf(page, `[aria-label="${label}"]`);
  return [r.left + r.width / 2, r.top + r.height / 2];
}

// Puts finger ID down at, or moves it to, (x, y); null lifts it. Each event
// names the one finger that changed, by its id, as puppeteer's own touches.
async function finger(page, id, at) {
  const type = at === null ? "touchEnd" : page.fingers.has(id) ? "touchMove" : "touchStart";
  const [x, y] = at === null ? page.fingers.get(id) : at;
  if (at === null) {
    page.fingers.delete(id);
  } else {
    page.fingers.set(id, at);
  }
  await page.cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: [{ id, x: Math.round(x), y: Math.round(y), radiusX: 0.5, radiusY: 0.5, force: 0.5 }],
  });
}

async function phoneCanvas(page) {
  return page.$eval("#canvas", (c) => [c.width, c.height]);
}
async function titleShows(page) {
  const [w, h] = await phoneCanvas(page);
  return near(pixel(await canvasShot(page), ...toPixel(-0.5, 0.2, w, h)), WHITE, 60);
}
async function fourthHeartFull(page) {
  const [w, h] = await phoneCanvas(page);
  return near(pixel(await canvasShot(page), ...toPixel(...HEART_MIDDLE(3), w, h)), FULL_HEART, 12);
}

async function fourthHeartEmpty(page) {
  const [w, h] = await phoneCanvas(page);
  return near(pixel(await canvasShot(page), ...toPixel(...HEART_MIDDLE(3), w, h)), EMPTY_HEART, 6);
}

// The picture that the renderer letterboxes into the canvas, in CSS pixels.
async function pictureOf(page) {
  const canvas = await rectOf(page, "#canvas");
  const [w, h] = await phoneCanvas(page);
  const [vx, vy, vw, vh] = viewport(w, h);
  const scale = canvas.width / w;
  const left = canvas.left + vx * scale;
  const top = canvas.top + (h - vy - vh) * scale;
  return { left, top, width: vw * scale, height: vh * scale, right: left + vw * scale, bottom: top + vh * scale };
}

// The controls, Mute and Help are real, labelled buttons, large enough for a
// finger and clear of the notch and the home bar; the page says they work here.
async function expectControls(page, size, insets) {
  const buttons = [...CONTROLS.map((label) => `button[aria-label="${label}"]`), "#mute", "#more"];
  for (const selector of buttons) {
    const r = await rectOf(page, selector);
    if (r.width < LEAST_TARGET || r.height < LEAST_TARGET) {
      fail(`${selector} is ${r.width}x${r.height}, under ${LEAST_TARGET} px`);
    }
    if (r.left < insets.left || r.top < insets.top || r.right > size.width - insets.right ||
        r.bottom > size.height - insets.bottom) {
      fail(`${selector} at ${JSON.stringify(r)} is not clear of the insets ${JSON.stringify(insets)}`);
    }
  }
  await expectShown(page, buttons, "the touch layout");
  const inputs = await page.$eval("#inputs", (e) => e.textContent);
  if (!inputs.includes("touch controls")) {
    fail("the page does not say that the touch controls work here: " + inputs);
  }
}

// A portrait screen used whole: the picture as wide as the screen, in the
// room that the controls leave above them, the controls along the bottom
// edge, nothing to scroll to.
async function expectPortraitLayout(page, size, insets) {
  const picture = await pictureOf(page);
  const canvas = await rectOf(page, "#canvas");
  const move = await rectOf(page, "#touch-move");
  const act = await rectOf(page, "#touch-act");
  const scrolls = await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight);
  const controlsTop = Math.min(move.top, act.top);
  if (Math.abs(picture.width - size.width) > 1 || picture.bottom > controlsTop ||
      canvas.top !== 0 || canvas.bottom < controlsTop - BOTTOM_GAP ||
      Math.max(move.bottom, act.bottom) < size.height - insets.bottom - BOTTOM_GAP || scrolls) {
    fail(`portrait ${size.width}x${size.height}: the picture is at ${JSON.stringify(picture)} in the ` +
      `canvas at ${JSON.stringify(canvas)}, the controls at ${JSON.stringify(move)} and ` +
      `${JSON.stringify(act)}${scrolls ? ", and the page scrolls" : ""}`);
  }
  return picture;
}

// Portrait, with a finger on Right from the page's first moments (the
// module held back meanwhile): Right shows pressed; the layout; "Tap to
// start" below the picture while the title shows; a tap on the picture
// starts play, and the finger on Right, handed over, runs to the floor
// heart; the pickup heard, a tap on Jump jumps; a finger sliding off Right
// lets go.
async function touchPortrait(browser) {
  let letGo = null;
  const held = new Promise((resolve) => {
    letGo = resolve;
  });
  const server = await serve(site, TYPES, { hold: new Map([["/tethrix.wasm", held]]) });
  try {
    const page = await openPhone(browser, server, PORTRAIT, PORTRAIT_INSETS, async (loading) => {
      await waitUntil("the touch controls while loading", () =>
        loading.evaluate(() => !document.getElementById("touch").hidden));
      await finger(loading, 3, await middleOf(loading, "Right"));
      const shown = await loading.evaluate(() => [window.tethrixPage.state,
        document.querySelector('[aria-label="Right"]').getAttribute("aria-pressed")]);
      if (shown.join() !== "loading,true") {
        fail("a finger on Right while the page loads: (state, pressed) " + shown.join());
      }
      letGo();
    });
    await expectControls(page, PORTRAIT, PORTRAIT_INSETS);
    const picture = await expectPortraitLayout(page, PORTRAIT, PORTRAIT_INSETS);
    await waitUntil("the title screen", () => titleShows(page));
    const hint = () => page.$eval("#tap-start", (e) => !e.hidden && e.getBoundingClientRect().toJSON());
    await waitUntil('"Tap to start" below the picture', async () => {
      const r = await hint();
      return r && r.height > 0 && r.top >= picture.bottom && r.bottom <= PORTRAIT.height;
    });

    const start = Date.now();
    await finger(page, 1, [PORTRAIT.width / 2, picture.top + picture.height / 2]);
    await waitUntil("a tap on the picture to start play", async () => !(await titleShows(page)));
    await finger(page, 1, null);
    await waitUntil("Right, held since the page loaded, to run to the fourth heart", () =>
      fourthHeartFull(page));
    const runMs = Date.now() - start;
    await finger(page, 3, null);
    await waitUntil('"Tap to start" to go with the title', async () => !(await hint()));

    // The pickup's sound over, a tap on Jump: the jump's samples.
    const pickupClip = path.join(site, "data/pickup_heart.wav");
    await waitUntil("the pickup's samples", async () => clipFrame(await mixedBytes(page), pickupClip) >= 0);
    await page.evaluate(() => {
      window.tethrixPage.mixed = [];
    });
    await finger(page, 1, await middleOf(page, "Jump"));
    const jumpClip = path.join(site, "data/jump.wav");
    await waitUntil("a tap on Jump to jump", async () => clipFrame(await mixedBytes(page), jumpClip) >= 0);
    await finger(page, 1, null);

    // The world reset (F4), then off the control, onto the picture: the run
    // stops there. A stuck press is watched for twice as long as the run to
    // the heart took, however slow the machine.
    await holdUntil(page, "F4", "F4 to reset the world", () => fourthHeartEmpty(page));
    const watchMs = Math.max(STUCK_RUN_MS, 2 * runMs);
    await finger(page, 2, await middleOf(page, "Right"));
    await sleep(RUN_BEFORE_PULL_MS);
    await finger(page, 2, [PORTRAIT.width / 2, picture.top + picture.height / 2]);
    if (await page.$eval('[aria-label="Right"]', (b) => b.getAttribute("aria-pressed")) !== "false") {
      fail("Right still shows pressed after the finger slid off it");
    }
    await sleep(watchMs);
    await finger(page, 2, null);
    if (await fourthHeartFull(page)) {
      fail(`the run went on after the finger slid off Right (the run takes ${runMs} ms)`);
    }
    expectNoProblems(page);
    await page.close();
  } finally {
    server.close();
  }
}

// Landscape, with a notch and a home bar: the picture at least
// PICTURE_SHARE of the height, its hearts clear of the controls, the
// footer behind Help; a tap on Jump starts play with the jump's sound;
// Right held runs to the floor heart, and Jump added, Right still held,
// jumps (once the pickup's sound is over, so that the jump's samples are
// its own); while Help is open the game waits, and goes on when it closes.
async function touchLandscape(browser, server) {
  const page = await openPhone(browser, server, LANDSCAPE, LANDSCAPE_INSETS);
  await expectControls(page, LANDSCAPE, LANDSCAPE_INSETS);
  const picture = await pictureOf(page);
  if (picture.height < PICTURE_SHARE * LANDSCAPE.height) {
    fail(`landscape: the picture is ${picture.height} px of the screen's ${LANDSCAPE.height} px high`);
  }
  const [w, h] = await phoneCanvas(page);
  const canvas = await rectOf(page, "#canvas");
  for (let i = 0; i < 10; i++) {
    const [x, y] = toPixel(...HEART_MIDDLE(i), w, h);
    const scale = canvas.width / w;
    const topmost = await page.evaluate((cx, cy) => document.elementFromPoint(cx, cy).id,
      canvas.left + x * scale, canvas.top + y * scale);
    if (topmost !== "canvas") {
      fail(`heart ${i} lies under #${topmost}`);
    }
  }
  const footerShown = () => page.$eval("footer", (f) => f.getBoundingClientRect().height > 0);
  if (await footerShown()) {
    fail("landscape: the footer is not folded away");
  }
  await page.tap("#more");
  await waitUntil("the footer to unfold", footerShown);
  await page.tap("#more");
  await waitUntil("the footer to fold", async () => !(await footerShown()));

  await waitUntil("the title screen", () => titleShows(page));
  await finger(page, 1, await middleOf(page, "Jump"));
  await waitUntil("a tap on Jump to start play", async () => !(await titleShows(page)));
  await finger(page, 1, null);
  const jumpClip = path.join(site, "data/jump.wav");
  await waitUntil("the first jump's samples", async () => clipFrame(await mixedBytes(page), jumpClip) >= 0);

  // Right held runs to the floor heart; once the pickup has sounded, a
  // second finger on Jump, Right still held, jumps on the run.
  await finger(page, 2, await middleOf(page, "Right"));
  const start = Date.now();
  await waitUntil("Right held to run to the fourth heart", () => fourthHeartFull(page));
  const runMs = Date.now() - start;
  const pickupClip = path.join(site, "data/pickup_heart.wav");
  await waitUntil("the pickup's samples", async () => clipFrame(await mixedBytes(page), pickupClip) >= 0);
  await page.evaluate(() => {
    window.tethrixPage.mixed = [];
  });
  await finger(page, 3, await middleOf(page, "Jump"));
  const pressed = await page.$$eval('[aria-pressed="true"]', (list) => list.map((b) => b.ariaLabel));
  if (pressed.sort().join() !== "Jump,Right") {
    fail("with two fingers down the page shows pressed: " + pressed.join());
  }
  await waitUntil("a second jump's samples while running", async () =>
    clipFrame(await mixedBytes(page), jumpClip) >= 0);
  await finger(page, 3, null);
  const still = await page.$$eval('[aria-pressed="true"]', (list) => list.map((b) => b.ariaLabel));
  if (still.join() !== "Right") {
    fail("after Jump's finger went up the page shows pressed: " + still.join());
  }
  await finger(page, 2, null);

  // Help open: the world reset, Right held (a key) for twice the run does
  // not reach the heart; Help closed, it does.
  await holdUntil(page, "F4", "F4 to reset the world", () => fourthHeartEmpty(page));
  await page.tap("#more");
  await waitUntil("the footer to unfold", footerShown);
  await page.keyboard.down("ArrowRight");
  const watchMs = Math.max(STUCK_RUN_MS, 2 * runMs);
  await sleep(watchMs);
  if (await fourthHeartFull(page)) {
    fail(`the game went on while Help was open (the run takes ${runMs} ms)`);
  }
  await page.tap("#more");
  await waitUntil("the run to go on once Help is closed", () => fourthHeartFull(page));
  await page.keyboard.up("ArrowRight");
  expectNoProblems(page);
  await page.close();
}

// A tablet in portrait (820 x 1180): the screen used whole, the controls
// larger; in fullscreen (the footer's button, through Help) the controls,
// Mute and Help are there with the picture.
async function touchTablet(browser, server) {
  const page = await openPhone(browser, server, TABLET, TABLET_INSETS);
  await expectControls(page, TABLET, TABLET_INSETS);
  await expectPortraitLayout(page, TABLET, TABLET_INSETS);
  const jump = await rectOf(page, '[aria-label="Jump"]');
  const phoneJump = 2 * 58 * 1.25 + 6; // px: the phone's Jump, two columns and their gap
  if (jump.width <= phoneJump) {
    fail(`the tablet's Jump is ${jump.width} px wide, no larger than the phone's ${phoneJump}`);
  }
  await page.tap("#more");
  await page.tap("#fullscreen");
  await waitUntil("the game in fullscreen", () =>
    page.evaluate(() => document.fullscreenElement === document.getElementById("game")));
  await page.tap("#more");
  await waitUntil("the footer to fold", () =>
    page.$eval("footer", (f) => f.getBoundingClientRect().height === 0));
  await expectShown(page, [...CONTROLS.map((label) => `button[aria-label="${label}"]`), "#mute", "#more",
    "#canvas"], "the touch layout in fullscreen");
  expectNoProblems(page);
  await page.close();
}

// ------------------------------------------------------------ the page's edges

const SLOW_BYTES_PER_SECOND = 200000; // bytes/s: the page loads in about two seconds

// Loading over a slow line shows one bar and the bytes that came of all
// that the page fetches, that whole the same from the first number on; a
// .wasm served as application/octet-stream still runs, with no error shown;
// after Escape, "Play again" has the focus, and Enter and then Z start a new
// game; the favicon is the game's icon; without touch no touch controls.
async function pageEdges(browser) {
  const server = await serve(site, { ...TYPES, ".wasm": "application/octet-stream" });
  try {
    const page = await browser.newPage();
    page.problems = [];
    page.on("console", (m) => m.type() === "error" && page.problems.push("console error: " + m.text()));
    page.on("pageerror", (error) => page.problems.push("page error: " + error.message));
    await page.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
    await page.emulateNetworkConditions({
      download: SLOW_BYTES_PER_SECOND, upload: SLOW_BYTES_PER_SECOND, latency: 0,
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "domcontentloaded" });
    const seen = [];
    await waitUntil("the game to run after showing its loading progress", async () => {
      const [state, text, bar] = await page.evaluate(() => {
        const progress = document.getElementById("progress");
        return [window.tethrixPage.state, document.getElementById("notice-text").textContent,
          progress.hidden ? null : [progress.value, progress.max]];
      });
      seen.push([text, bar]);
      return state === "running";
    });
    await page.emulateNetworkConditions(null);
    if (!(await page.$eval("#touch", (element) => element.hidden))) {
      fail("the touch controls show on a device without touch");
    }
    // All that the page fetches: the module's two files, the sound's
    // worklet and data/.
    const data = fs.readdirSync(path.join(site, "data")).map((name) => path.join("data", name));
    const whole = ["tethrix.js", "tethrix.wasm", "sound-worklet.js", ...data]
      .reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
    const progress = seen.map(([text, bar]) => [/^Loading Tethrix… ([\d,]+) of ([\d,]+) bytes$/.exec(text), bar])
      .filter(([match]) => match !== null)
      .map(([match, bar]) => [Number(match[1].replace(/,/g, "")), Number(match[2].replace(/,/g, "")), bar]);
    if (!progress.some(([received, total]) => received > 0 && received < total)) {
      fail("no loading progress among the notices: " + JSON.stringify(seen.slice(0, 10)));
    }
    for (const [received, total, bar] of progress) {
      if (total !== whole || bar === null || bar[0] !== received || bar[1] !== whole) {
        fail(`the loading shows ${received} of ${total} bytes, its bar ${JSON.stringify(bar)}, ` +
          `of the ${whole} bytes that the page fetches`);
      }
    }

    const icon = await page.evaluate(async () => {
      const response = await fetch(document.querySelector("link[rel=icon]").href);
      return [response.headers.get("Content-Type"), btoa(String.fromCharCode(...new Uint8Array(await response.arrayBuffer())))];
    });
    if (!Buffer.from(icon[1], "base64").equals(fs.readFileSync("tools/packaging/icons/tethrix-64.png"))) {
      fail(`the favicon (${icon[0]}) is not the game's icon`);
    }

    for (const key of ["Enter", "z"]) {
      await press(page, "Escape");
      await waitUntil("the game to end", () => page.evaluate(() => window.tethrixPage.state === "ended"));
      const focused = await page.evaluate(() => document.activeElement.textContent);
      if (focused !== "Play again") {
        fail(`after Escape the focus is on "${focused}"`);
      }
      await markPage(page);
      await press(page, key);
      await waitUntil(`${key} to start a new game`, () => runningAfresh(page));
    }
    expectNoProblems(page);
    await page.close();
  } finally {
    server.close();
  }
}

// ------------------------------------------------------------ offline

// The manifest as the browser reads it (CDP Page.getAppManifest): the name,
// standalone display, a theme colour and the game's icons at 192 and 512
// pixels, which are the generator's pictures of those sizes; with the
// service worker the browser finds the page installable. After one visit
// the page starts and plays with the network off (CDP
// Network.emulateNetworkConditions offline, and the server answering
// nothing); a new build's worker then replaces the old build's cache, and
// the next visit without a network gets the new build.
async function offlineAndInstallable(browser) {
  const copy = path.join(scratch, "offline-site");
  fs.cpSync(site, copy, { recursive: true });
  let up = true;
  const server = await serve(copy, TYPES, { up: () => up });
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push("page error: " + error.message));
  try {
    const cdp = await page.createCDPSession();
    const network = async (online) => {
      up = online;
      await cdp.send("Network.emulateNetworkConditions", {
        offline: !online, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
      });
    };
    await page.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
    const address = `http://127.0.0.1:${server.address().port}/`;
    await page.goto(address);
    // A page that loads itself again (a new build's worker took over) may
    // be between two documents for a moment.
    const running = () => waitUntil("the game to run", () =>
      page.evaluate(() => window.tethrixPage.state === "running").catch(() => false));
    await running();

    const manifest = await cdp.send("Page.getAppManifest");
    if (manifest.errors.length > 0 || !manifest.data) {
      fail("the manifest: " + JSON.stringify(manifest.errors));
    }
    const data = JSON.parse(manifest.data);
    if (data.name !== "Tethrix" || data.display !== "standalone" || !/^#[0-9a-f]{6}$/i.test(data.theme_color)) {
      fail("the manifest says: " + manifest.data);
    }
    for (const size of [192, 512]) {
      const icon = data.icons.find((entry) => entry.sizes === `${size}x${size}`);
      if (!icon) {
        fail(`no ${size} px icon in the manifest: ${manifest.data}`);
      }
      const served = fs.readFileSync(path.join(copy, icon.src));
      const picture = PNG.sync.read(served);
      if (picture.width !== size || picture.height !== size ||
          !served.equals(fs.readFileSync(`tools/packaging/icons/tethrix-${size}.png`))) {
        fail(`the ${size} px icon ${icon.src} is not the game's (${picture.width}x${picture.height})`);
      }
    }

    // The worker active, its cache holding every file of the folder.
    const files = fs.readdirSync(copy, { recursive: true })
      .filter((name) => fs.statSync(path.join(copy, name)).isFile() && name !== "service-worker.js");
    const version = () => /^const VERSION = "([0-9a-f]+)";$/m.exec(
      fs.readFileSync(path.join(copy, "service-worker.js"), "utf8"))[1];
    const kept = (cacheName, names) => page.evaluate(async (cacheName, names) => {
      if (!navigator.serviceWorker.controller) {
        return "no worker controls the page";
      }
      const caches_ = await caches.keys();
      if (caches_.join() !== cacheName) {
        return "caches: " + caches_.join();
      }
      const cache = await caches.open(cacheName);
      const missing = [];
      for (const name of ["./", ...names]) {
        if (!(await cache.match(name))) {
          missing.push(name);
        }
      }
      return missing.length === 0 ? "" : "missing: " + missing.join();
    }, cacheName, names).catch((error) => error.message);
    let keptNow = "";
    await waitUntil("the worker to keep the build", async () => {
      keptNow = await kept("tethrix-" + version(), files);
      return keptNow === "";
    }).catch(() => fail("after one visit: " + keptNow));
    const installable = await cdp.send("Page.getInstallabilityErrors");
    if (installable.installabilityErrors.length > 0) {
      fail("not installable: " + JSON.stringify(installable.installabilityErrors));
    }

    // Without a network: the page starts, and z starts play.
    const plays = async (what) => {
      await page.reload();
      await running();
      await waitUntil(`the title screen ${what}`, () => titleShows(page));
      await holdUntil(page, "z", `z to start play ${what}`, async () => !(await titleShows(page)));
    };
    await network(false);
    await plays("without a network");

    // A new build (another style sheet, the worker stamped again): one
    // visit with the network replaces the cache.
    const MARK = "/* a new build */";
    fs.appendFileSync(path.join(copy, "page.css"), MARK + "\n");
    execFileSync("tools/web.sh", ["stamp", copy], { stdio: "ignore" });
    await network(true);
    await page.reload();
    await running();
    await waitUntil("the new build's worker to keep it", async () => {
      keptNow = await kept("tethrix-" + version(), files);
      return keptNow === "";
    }).catch(() => fail("after a new build's visit: " + keptNow));
    await network(false);
    await plays("of the new build without a network");
    const style = await page.evaluate(() => fetch("page.css").then((response) => response.text()));
    if (!style.includes(MARK)) {
      fail("without a network the page's style sheet is the old build's");
    }
    await network(true);
    expectNoProblems(page);
  } finally {
    await page.close();
    server.close();
  }
}

// A load that fails (the module's .wasm answered with 503 once) says so
// with "Try again" focused, which loads the page afresh: the game runs.
async function failedLoad(browser) {
  const server = await serve(site, TYPES, { failOnce: new Set(["/tethrix.wasm"]) });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await waitUntil("the page to give up loading", () =>
      page.evaluate(() => window.tethrixPage.state === "failed"));
    const view = await page.evaluate(() => [document.getElementById("notice-text").textContent,
      document.activeElement.id]);
    if (view[0] !== "Could not load the game (tethrix.wasm)." || view[1] !== "retry") {
      fail("after the failed load (notice, focus): " + JSON.stringify(view));
    }
    await expectShown(page, ["#notice-text", "#retry"], "the failed load");
    await markPage(page);
    await page.click("#retry");
    await waitUntil("Try again to start the game", () => runningAfresh(page));
    await page.close();
  } finally {
    server.close();
  }
}

// A fatal exit (here "cannot bind uninitialized program", after a program
// that would not link; "Out of objects" takes the same way out) stops the
// game and opens the console at its line.
function failLinking() {
  const original = WebGLRenderingContext.prototype.getProgramParameter;
  WebGLRenderingContext.prototype.getProgramParameter = function (program, name) {
    return name === this.LINK_STATUS ? false : original.call(this, program, name);
  };
}
async function fatalExit(browser, server) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(failLinking);
  await page.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await waitUntil("the page to say the game stopped", () =>
    page.evaluate(() => window.tethrixPage.state === "failed"));
  const view = await page.evaluate(() => {
    const log = document.getElementById("log");
    const box = document.getElementById("console").getBoundingClientRect();
    return {
      open: document.getElementById("console").open,
      last: log.textContent.trimEnd().split("\n").at(-1),
      atEnd: log.scrollTop + log.clientHeight >= log.scrollHeight - 1,
      inView: box.top >= 0 && box.bottom <= window.innerHeight + 1,
      notice: document.getElementById("notice-text").textContent,
    };
  });
  if (!view.open || view.last !== "cannot bind uninitialized program" || !view.atEnd || !view.inView) {
    fail("after the fatal exit: " + JSON.stringify(view));
  }
  await page.close();
}

// In fullscreen a fatal exit (the page made fullscreen with its button
// while the module is held back, then a program that does not link) shows
// its message and the console, and the game's end (a controller's Back and
// Start held) its message and "Play again", focused.
const PAD_BACK = 8; // the standard mapping's Back (Select) button
const PAD_START = 9; // and its Start
async function fullscreenMessages(browser, server) {
  let letGo = null;
  const held = new Promise((resolve) => {
    letGo = resolve;
  });
  const gated = await serve(site, TYPES, { hold: new Map([["/tethrix.wasm", held]]) });
  try {
    const failing = await browser.newPage();
    await failing.evaluateOnNewDocument(failLinking);
    await failing.setViewport({ width: SMALL_WIDTH, height: SMALL_HEIGHT });
    await failing.goto(`http://127.0.0.1:${gated.address().port}/`, { waitUntil: "domcontentloaded" });
    await failing.click("#fullscreen");
    await waitUntil("the loading page in fullscreen", () =>
      failing.evaluate(() => document.fullscreenElement === document.getElementById("game")));
    letGo();
    await waitUntil("the page to say the game stopped", () =>
      failing.evaluate(() => window.tethrixPage.state === "failed"));
    const stopped = await failing.evaluate(() => [document.fullscreenElement && document.fullscreenElement.id,
      document.getElementById("notice-text").textContent]);
    if (stopped[0] !== "game" || !stopped[1].includes("stopped with status 1")) {
      fail("after the fatal exit in fullscreen: " + JSON.stringify(stopped));
    }
    await expectShown(failing, ["#notice-text", "#log"], "the fatal exit in fullscreen");
    await failing.close();
  } finally {
    gated.close();
  }

  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, installScriptedPad);
  await enterFullscreen(page);
  const pad = (call, ...args) => page.evaluate((c, a) => window.scriptedPad[c](...a), call, args);
  await pad("connect");
  await pad("button", PAD_BACK, true);
  await pad("button", PAD_START, true);
  await waitUntil("Back and Start held to end the game", () =>
    page.evaluate(() => window.tethrixPage.state === "ended"));
  await expectShown(page, ["#notice-text", "#again"], "the end in fullscreen");
  const focused = await page.evaluate(() => [document.fullscreenElement !== null,
    document.activeElement.textContent]);
  if (!focused[0] || focused[1] !== "Play again") {
    fail("after the end in fullscreen (fullscreen, focus): " + JSON.stringify(focused));
  }
  expectNoProblems(page);
  await page.close();
}

// Without JavaScript the page says that it needs it, and nothing about loading.
async function noJavaScript(browser, server) {
  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const text = await page.$eval("#notice", (element) => element.innerText);
  if (!text.includes("Tethrix needs JavaScript") || text.includes("Loading")) {
    fail("without JavaScript the page shows: " + text);
  }
  await page.close();
}

// ------------------------------------------------------------ tapes

const TAPE_MAX_BYTES = 64 * 1024 * 1024; // bytes, the page's bound on a tape it reads
const TAPE_FIRST_LINE = /^# tethrix tape 1, recorded by tethrix [0-9.]+ in the browser; replay it with: tethrix-replay FILE$/;
const FRAME_LINE = /^(\S+) (-|[a-z0-9]+(,[a-z0-9]+)*)$/;
const desktopTape = path.resolve("tests/replays/tapes/desktop-first-heart.tape");

// A driver's output for ARGS, run where data/ lies (this suite's directory).
function replayed(program, args) {
  try {
    return execFileSync(program, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    fail(`${path.basename(program)} ${args.join(" ")}: status ${error.status}: ${error.stderr}`);
  }
}

// The desktop's and the browser build's tethrix-replay print the same lines
// for the tape; their output.
function expectSameReplays(tape) {
  const native = replayed(replay, [tape]);
  const wasm = replayed(wasmReplay, [tape]);
  if (native !== wasm) {
    const a = native.split("\n");
    const b = wasm.split("\n");
    const at = a.findIndex((line, i) => line !== b[i]);
    fail(`the replays of ${path.basename(tape)} differ at line ${at + 1}: ` +
      `native "${a[at]}", browser build "${b[at]}"`);
  }
  return native;
}

// A tape saved by the page: the browser's first line, then frame lines whose
// seconds have 17 significant digits, and the buttons named in HELD among
// them; its frame lines.
function expectBrowserTape(text, held) {
  const lines = text.split("\n");
  if (!TAPE_FIRST_LINE.test(lines[0]) || lines.at(-1) !== "") {
    fail(`the saved tape starts "${lines[0]}" and ends "${lines.at(-1)}"`);
  }
  const frames = lines.slice(1, -1);
  for (const line of frames) {
    const match = FRAME_LINE.exec(line);
    const seconds = match && Number(match[1]);
    // 17 significant digits, the trailing zeros left out as %.17g does.
    const digits = seconds >= 1e-4 && seconds.toPrecision(17).replace(/0+$/, "").replace(/\.$/, "");
    if (!match || !(seconds >= 0) || (digits && digits !== match[1])) {
      fail(`the saved tape holds the line "${line}"`);
    }
  }
  for (const name of held) {
    if (!frames.some((line) => line.split(" ")[1].split(",").includes(name))) {
      fail(`no frame of the saved tape holds ${name}`);
    }
  }
  return frames;
}

// Clicks Save tape and waits for the download in a folder of its own; the
// tape's text.
async function saveTape(page, name, click) {
  const folder = path.join(scratch, name);
  fs.mkdirSync(folder);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await click("#tape-save");
  let saved = null;
  await waitUntil("the saved tape", () => {
    saved = fs.readdirSync(folder).find((file) => file.endsWith(".tape")) || null;
    return saved !== null;
  });
  return [path.join(folder, saved), fs.readFileSync(path.join(folder, saved), "utf8")];
}

const tapeState = (page) => page.evaluate(() => window.tethrixPage.tape.state);

// Opens the tape FILE with the page's file picker, and waits until the
// page says what it made of it: "playing" or "refused".
async function openTape(page, file) {
  const picker = await page.$("#tape-open");
  await picker.uploadFile(file);
  await waitUntil("the page to take or refuse the tape", async () =>
    ["playing", "refused"].includes(await tapeState(page)));
  return page.evaluate(() => window.tethrixPage.tape);
}

// The tape is shown to its end, where the page holds what tethrix-replay
// --last prints for it.
async function expectShownToEnd(page, tape) {
  await waitUntil("the end of the tape", async () => (await tapeState(page)) === "ended");
  const shown = await page.evaluate(() => window.tethrixPage.tape);
  const last = replayed(replay, ["--last", tape]);
  if (shown.lastLines !== last) {
    fail(`the page ends the tape ${path.basename(tape)} in "${shown.lastLines.trim()}", ` +
      `tethrix-replay --last in "${last.trim()}"`);
  }
  if (!shown.message.includes("End of the tape")) {
    fail("at the end of the tape the page says: " + shown.message);
  }
  await waitUntil("the line at the end of the tape on the picture", () => tapeEndDrawn(page));
}

// The desktop's line "end of the tape - escape to leave" across the bottom
// of the picture: white strokes in the band around it, which the game's own
// picture has none of.
async function tapeEndDrawn(page) {
  const image = await canvasShot(page);
  const [left, top] = toPixel(-0.5, -0.47, image.width, image.height);
  const [right, bottom] = toPixel(0.5, -0.53, image.width, image.height);
  let white = 0;
  for (let y = top; y <= bottom; y++) {
    for (let x = left; x <= right; x++) {
      white += near(pixel(image, x, y), WHITE, 24) ? 1 : 0;
    }
  }
  page.tapeEndWhite = white;
  return white >= 20;
}

// The replay of a run that took the floor heart ends with four hearts.
function expectHeartTaken(output, what) {
  const last = output.trimEnd().split("\n").at(-1);
  if (!/ mode 1 .* health 4 /.test(last)) {
    fail(`${what}: the replay ends in "${last}", not in play with the heart taken`);
  }
}

// Record in a game already started: a fresh run from the title, played with
// keys to the floor heart; then the tape saved, replayed by both drivers and
// shown again in the page.
async function tapesKeys(browser, server) {
  const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT);
  await waitUntil("the title screen", () => titleShows(page));
  await holdUntil(page, "z", "z to start play", async () => !(await titleShows(page)));
  await page.click("#tape-record");
  await waitUntil("the recording to start a fresh run at the title", async () =>
    (await tapeState(page)) === "recording" && (await titleShows(page)));
  await holdUntil(page, "z", "z to start the recorded run", async () => !(await titleShows(page)));
  await holdUntil(page, "ArrowRight", "Right to run to the fourth heart", () => fourthHeartFull(page));
  await press(page, "x");
  const [file, text] = await saveTape(page, "keys", (selector) => page.click(selector));
  expectBrowserTape(text, ["z", "right", "x"]);
  expectHeartTaken(expectSameReplays(file), "the tape recorded with keys");

  const opened = await openTape(page, file);
  if (opened.state !== "playing") {
    fail("the page refused its own tape: " + opened.message);
  }
  await expectShownToEnd(page, file);
  expectNoProblems(page);
  await page.close();
}

// The touch controls of an emulated phone record as the keys do.
async function tapesTouch(browser, server) {
  const page = await openPhone(browser, server, PORTRAIT);
  await waitUntil("the title screen", () => titleShows(page));
  // The first touch starts the sound, whose line then takes less room: the
  // footer's buttons move up with it.
  await finger(page, 1, await middleOf(page, "Jump"));
  await waitUntil("a tap on Jump to start play", async () => !(await titleShows(page)));
  await finger(page, 1, null);
  // The tapes' buttons are in the footer, behind Help on a phone (the game
  // waits while it is open).
  await page.tap("#more");
  await page.tap("#tape-record");
  await page.tap("#more");
  await waitUntil("the recording to start a fresh run at the title", async () =>
    (await tapeState(page)) === "recording" && (await titleShows(page)));
  await finger(page, 1, await middleOf(page, "Jump"));
  await waitUntil("a tap on Jump to start play", async () => !(await titleShows(page)));
  await finger(page, 1, null);
  await finger(page, 2, await middleOf(page, "Right"));
  await waitUntil("Right held to run to the fourth heart", () => fourthHeartFull(page));
  await finger(page, 2, null);
  const [file, text] = await saveTape(page, "touch", async (selector) => {
    await page.tap("#more");
    await page.tap(selector);
  });
  expectBrowserTape(text, ["z", "right"]);
  expectHeartTaken(expectSameReplays(file), "the tape recorded with touch");
  expectNoProblems(page);
  await page.close();
}

// A served copy of the site with tapes under runs/; every path asked for is
// kept in server.asked.
async function serveWithTapes() {
  const root = path.join(scratch, "site");
  fs.cpSync(site, root, { recursive: true });
  fs.mkdirSync(path.join(root, "runs"));
  fs.copyFileSync(desktopTape, path.join(root, "runs/first-heart.tape"));
  // One byte over the bound, on disk as a hole.
  fs.closeSync(fs.openSync(path.join(root, "runs/long.tape"), "w"));
  fs.truncateSync(path.join(root, "runs/long.tape"), TAPE_MAX_BYTES + 1);
  const server = await serve(root, { ...TYPES, ".tape": "text/plain" });
  server.asked = [];
  server.on("request", (request) => server.asked.push(decodeURIComponent(request.url)));
  return server;
}

// The frames' seconds of a tape as tethrix --play paces them: the first
// frame is shown at once, each one after it its seconds later.
function tapeSeconds(tape) {
  const frames = fs.readFileSync(tape, "utf8").split("\n").filter((line) => /^[0-9]/.test(line));
  return frames.slice(1).reduce((sum, line) => sum + Number(line.split(" ")[0]), 0);
}

async function tapesPlaying(browser) {
  const server = await serveWithTapes();
  try {
    // The desktop's tape from the address, at its pace, the game's keys
    // doing nothing: the run ends where it ended on the desktop.
    const page = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, null,
      "/?tape=runs/first-heart.tape");
    await waitUntil("the tape from the address to play", async () =>
      (await tapeState(page)) === "playing");
    const start = Date.now();
    if (await tapeEndDrawn(page)) {
      fail(`the line at the end of the tape is drawn at its start (${page.tapeEndWhite} white pixels)`);
    }
    await page.keyboard.down("ArrowLeft");
    await press(page, "z");
    await press(page, "x");
    await page.keyboard.up("ArrowLeft");
    await expectShownToEnd(page, desktopTape);
    const seconds = (Date.now() - start) / 1000;
    const recorded = tapeSeconds(desktopTape);
    if (seconds < 0.9 * recorded || seconds > 3 * recorded) {
      fail(`the tape of ${recorded.toFixed(2)} s was shown in ${seconds.toFixed(2)} s`);
    }
    await holdUntil(page, "Escape", "Escape to leave the tape", () =>
      page.evaluate(() => window.tethrixPage.state === "ended"));
    const left = await page.evaluate(() => [window.tethrixPage.tape.state, location.search]);
    if (left[0] !== "left" || left[1] !== "") {
      fail("after Escape the tape is " + left[0] + ", the address asks " + left[1]);
    }
    expectNoProblems(page);
    await page.close();

    // A bad tape, picked: the desktop's own message for it, the game going on.
    const game = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT);
    const bad = path.join(scratch, "bad.tape");
    fs.writeFileSync(bad, Buffer.from("# a tape\n0.0166 z\n0.1 \x1bq\xff\n", "latin1"));
    let desktop = "";
    try {
      execFileSync(tethrix, ["--play", "bad.tape"], { cwd: scratch, stdio: ["ignore", "pipe", "pipe"] });
      fail("tethrix --play took the bad tape");
    } catch (error) {
      desktop = error.stderr.toString().trimEnd();
    }
    const long = path.join(scratch, "long.tape");
    fs.closeSync(fs.openSync(long, "w"));
    fs.truncateSync(long, TAPE_MAX_BYTES + 1);
    for (const [file, want] of [[bad, desktop], [long, `tethrix: long.tape: longer than ${TAPE_MAX_BYTES} bytes; not shown`]]) {
      const refused = await openTape(game, file);
      if (refused.state !== "refused" || refused.message !== want) {
        fail(`the page says "${refused.message}" for ${path.basename(file)}, not "${want}"`);
      }
      if (await game.evaluate(() => window.tethrixPage.state) !== "running") {
        fail("the game stopped after a refused tape");
      }
    }
    if (!(await game.$eval("#tape-status", (e) => e.checkVisibility()))) {
      fail("the refusal is not shown on the page");
    }
    // The same tape dropped on the page.
    await game.evaluate(() => {
      window.tethrixPage.tape.state = "idle";
    });
    await game.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "bad.tape"));
      document.getElementById("canvas").dispatchEvent(
        new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, Array.from(fs.readFileSync(bad)));
    await waitUntil("the dropped tape to be refused", async () => (await tapeState(game)) === "refused");
    const dropped = await game.evaluate(() => window.tethrixPage.tape.message);
    if (dropped !== desktop) {
      fail(`the page says "${dropped}" for the dropped bad.tape, not "${desktop}"`);
    }
    await game.close();

    // Addresses: only a plain relative path on the site is fetched.
    const addresses = [
      ["../first-heart.tape", "is not a plain relative path"],
      ["http://example.com/x.tape", "is not a plain relative path"],
      ["//127.0.0.1:1/runs/first-heart.tape", "is not a plain relative path"],
      ["runs/.%2e/first-heart.tape", "is not a plain relative path"],
      ["runs/long.tape", `longer than ${TAPE_MAX_BYTES} bytes`],
      ["runs/missing.tape", "cannot open 'runs/missing.tape': HTTP 404"],
    ];
    for (const [address, want] of addresses) {
      server.asked = [];
      const other = await openGame(browser, server, SMALL_WIDTH, SMALL_HEIGHT, null,
        "/?tape=" + encodeURIComponent(address));
      await waitUntil("the address to be refused", async () => (await tapeState(other)) === "refused");
      const message = await other.evaluate(() => window.tethrixPage.tape.message);
      if (!message.includes(want)) {
        fail(`for ?tape=${address} the page says "${message}"`);
      }
      const fetched = server.asked.filter((asked) => asked.includes(".tape") && !asked.includes("?tape="));
      if (!want.startsWith("longer") && !want.startsWith("cannot") && fetched.length > 0) {
        fail(`?tape=${address} fetched ${fetched.join(", ")}`);
      }
      await other.close();
    }
  } finally {
    server.close();
  }
}

// ------------------------------------------------------------ run

const server = await serve(site);
const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
const cases = [
  ["title, play and sound", () => titlePlayAndSound(browser, server)],
  ["controller and resize", () => controllerAndResize(browser, server)],
  ["missing picture", () => missingPicture(browser)],
  ["frame cost", () => frameCost(browser, server)],
  ["unlimited frame rates", () => unlimitedRates(server)],
  ["sound before a gesture", () => soundBeforeGesture(browser, server)],
  ["sound off the main thread", () => soundOffTheMainThread(browser, server)],
  ["sound without a worklet", () => soundWithoutAWorklet(browser, server)],
    ["mute", () => mute(browser, server)],
  ["touch, portrait", () => touchPortrait(browser)],
  ["touch, landscape", () => touchLandscape(browser, server)],
  ["touch, tablet", () => touchTablet(browser, server)],
  ["the page's edges", () => pageEdges(browser)],
  ["offline and installable", () => offlineAndInstallable(browser)],
  ["failed load", () => failedLoad(browser)],
  ["fatal exit", () => fatalExit(browser, server)],
  ["fullscreen messages", () => fullscreenMessages(browser, server)],
  ["no JavaScript", () => noJavaScript(browser, server)],
  ["no WebGL", () => noWebGL(server)],
  ["tapes, keys", () => tapesKeys(browser, server)],
  ["tapes, touch", () => tapesTouch(browser, server)],
  ["tapes, playing", () => tapesPlaying(browser)],
];
// TETHRIX_WEB_CASES, when set, runs only the cases whose names contain it.
const only = process.env.TETHRIX_WEB_CASES || "";
let failures = 0;
for (const [name, run] of cases.filter(([name]) => name.includes(only))) {
  const start = Date.now();
  try {
    await run();
    console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL ${name}: ${error instanceof CaseFailure ? error.message : error.stack}`);
    // The page as it was, for a look at what went wrong.
    const pages = await browser.pages();
    if (pages.length > 0) {
      const shot = path.join(os.tmpdir(), `tethrix-web-${name.replace(/[^a-z]+/g, "-")}.png`);
      await pages[pages.length - 1].screenshot({ path: shot }).catch(() => {});
      console.log("     the page is kept in " + shot);
      await pages[pages.length - 1].close().catch(() => {});
    }
  }
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
console.log(failures === 0 ? "browser suite: passed" : `browser suite: ${failures} case(s) failed`);
process.exit(failures === 0 ? 0 : 1);
