// The user's zoom: Ctrl + and Ctrl - (Cmd on macOS) step the window and everything on the page
// larger or smaller, Ctrl 0 goes back to the design's size; the window menu offers the same.
// The plug-in keeps the zoom for the user, across projects and instances, and resizes its
// window with it; the page fits itself to the window in the zoom's units (see fit.js).
import { byId } from "./dom.js";
import { bindMenu } from "./menu.js";
import { callNative } from "./native.js";

export const ZOOM_STEPS = [1, 1.1, 1.25, 1.5, 1.75, 2];

// The step after `zoom` going up (+1) or down (-1); a zoom between steps (one typed into the
// settings file) goes to the next step in that direction.
function stepFrom(zoom, direction) {
  const next = direction > 0 ? ZOOM_STEPS.find((z) => z > zoom + 1e-6) : [...ZOOM_STEPS].reverse().find((z) => z < zoom - 1e-6);
  return next ?? zoom;
}

const KEYS = { "+": 1, "=": 1, "-": -1, _: -1, 0: 0 };
const CODES = { Equal: 1, NumpadAdd: 1, Minus: -1, NumpadSubtract: -1, Digit0: 0, Numpad0: 0 };

// `fit` is the page's fit (fitToWindow). Returns load, which asks for the stored zoom.
export function bindZoom(fit) {
  const label = byId("zoomLabel");
  const zoomIn = byId("zoomIn");
  const zoomOut = byId("zoomOut");
  const zoomReset = byId("zoomReset");
  let zoom = 1;
  // The zoom last asked for: keys pressed faster than the plug-in answers step on from it.
  let wanted = 1;
  // The window's device pixels per pixel, of which the web view draws devicePixelRatio itself.
  let scale = 1;
  let ratio = window.devicePixelRatio || 1;

  function show(answer) {
    if (!answer || typeof answer !== "object") return;
    if (Number.isFinite(answer.zoom) && answer.zoom > 0) zoom = wanted = answer.zoom;
    if (Number.isFinite(answer.scale) && answer.scale > 0) scale = answer.scale;
    ratio = window.devicePixelRatio || 1;
    fit.setUnit((zoom * scale) / ratio);
    const percent = `${Math.round(zoom * 100)} %`;
    if (label) label.textContent = `zoom ${percent}`;
    byId("winBtn")?.setAttribute("aria-label", `window menu, zoom ${percent}`);
    if (zoomIn) zoomIn.disabled = stepFrom(zoom, 1) === zoom;
    if (zoomOut) zoomOut.disabled = stepFrom(zoom, -1) === zoom;
    if (zoomReset) zoomReset.disabled = zoom === 1;
  }

  const step = (direction) => {
    const target = direction === 0 ? 1 : stepFrom(wanted, direction);
    if (target === wanted) return;
    wanted = target;
    callNative("setZoom", target).then(show, () => {});
  };

  bindMenu("winBtn", "winMenu", byId("windowMenu"), (item) => step(Number(item.dataset.zoom)));

  window.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.target instanceof HTMLInputElement) return;
    const direction = e.key in KEYS ? KEYS[e.key] : CODES[e.code];
    if (direction === undefined) return;
    e.preventDefault();
    step(direction);
  });

  // Moved to a display of another density, the window's scale may have changed with it.
  window.addEventListener("resize", () => {
    if ((window.devicePixelRatio || 1) !== ratio) callNative("getZoom").then(show, () => {});
  });

  return {
    load() {
      return callNative("getZoom").then(show, () => {});
    },
  };
}
