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
  return {
    server,
    open: (options) => openPage(browser, server, options),
    // Runs `body` on a freshly opened page, checks that the page threw nothing, and closes it.
    async with(options, body) {
      const opened = await openPage(browser, server, options);
      try {
        await body(opened);
        assert.deepEqual(opened.errors.map(String), [], "uncaught errors in the page");
      } finally {
        await opened.close();
      }
    },
    close: async () => {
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
export async function openPage(
  browser,
  server,
  { viewport = { width: 960, height: 464 }, backend, blockScript, html, beforeLoad, waitUntil = "load" } = {}
) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  const native = backend ? await installBackend(page, backend) : null;
  if (blockScript) await page.route("**/velmora.js", (route) => route.abort());
  if (html) {
    await page.route(server.url, async (route) => {
      const response = await route.fetch();
      route.fulfill({ response, body: html(await response.text()) });
    });
  }
  await beforeLoad?.(page);
  await page.goto(server.url, { waitUntil });
  return {
    page,
    native,
    errors,
    close: () => context.close(),
  };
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
