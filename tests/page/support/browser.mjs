// Debian's Chromium, headless and offline-minded, and the page opened in it.
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { installBackend } from "./backend.mjs";
import { startServer } from "./server.mjs";

const CHROMIUM = "/usr/bin/chromium";

const ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// One server and one browser per test file; Playwright gives the browser a fresh temporary
// profile and removes it on close.
export async function startSession() {
  const server = await startServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
  // A page is opened and loaded in about 0.85 s, and loaded again in a quarter of that, so the
  // cases of `with` take turns in one page, each on a freshly loaded document.
  let shared = null;
  const discardShared = async () => {
    const old = shared;
    shared = null;
    await old?.context.close();
  };
  return {
    server,
    open: (options) => openPage(browser, server, options),
    // Runs `body` on a freshly loaded page, checks that the page threw nothing, and closes it
    // or leaves it to the next case.
    async with(options, body) {
      const reusable = !options.html && !options.beforeLoad;
      let opened;
      if (reusable && shared) {
        opened = await reloadPage(shared, server, options);
      } else {
        await discardShared();
        opened = await openPage(browser, server, options);
      }
      let passed = false;
      try {
        await body(opened);
        assert.deepEqual(opened.errors.map(String), [], "uncaught errors in the page");
        passed = true;
      } finally {
        // A case that failed may have left anything behind; the next one starts in a new page.
        if (reusable && passed) shared = opened;
        else if (opened === shared) await discardShared();
        else await opened.close();
      }
    },
    close: async () => {
      await discardShared();
      await browser.close();
      await server.close();
    },
  };
}

// Opens the page in a context of its own.
//   viewport     the window size (default 960 x 464, the editor's opening size)
//   backend      options for the test backend (see backend.mjs); without it the page has
//                only the framework library's placeholder bridge
//   blockScript  keeps velmora.js from loading, to see the untouched markup
//   html         a function that rewrites the served document before the page sees it
//   beforeLoad   called with the page before it navigates, e.g. to watch its requests
//   waitUntil    the load state to wait for (Playwright's names; module scripts run before "load")
export async function openPage(browser, server, options = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const opened = { page, context, native: null, errors: [], close: () => context.close() };
  page.on("pageerror", (error) => opened.errors.push(error));
  return load(opened, server, options);
}

// Loads the page again in an opened one that another case used, as if it were new: what that
// case left (its native side, blocked script, held keys and mouse button, pointer position) is
// taken away first.
async function reloadPage(opened, server, options) {
  const { page } = opened;
  await opened.native?.uninstall();
  await page.unrouteAll();
  for (const key of ["Shift", "Control", "Alt", "Meta"]) await page.keyboard.up(key);
  await page.mouse.up();
  await page.mouse.move(0, 0);
  opened.errors.length = 0;
  return load(opened, server, options);
}

async function load(
  opened,
  server,
  { viewport = { width: 960, height: 464 }, backend, blockScript, html, beforeLoad, waitUntil = "load" }
) {
  const { page } = opened;
  await page.setViewportSize(viewport);
  opened.native = backend ? await installBackend(page, backend) : null;
  if (blockScript) await page.route("**/velmora.js", (route) => route.abort());
  if (html) {
    await page.route(server.url, async (route) => {
      const response = await route.fetch();
      route.fulfill({ response, body: html(await response.text()) });
    });
  }
  await beforeLoad?.(page);
  await page.goto(server.url, { waitUntil });
  return opened;
}

// Polls until `read()` deep-equals `expected`, then returns; fails with the last value seen.
export async function eventually(read, expected, { timeout = 3000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const actual = await read();
    try {
      assert.deepEqual(actual, expected);
      return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    await new Promise((ok) => setTimeout(ok, 20));
  }
}
