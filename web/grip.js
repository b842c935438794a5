// The window's resize corner, in the page's look: dragged, it asks the plug-in for the
// window's new size, which keeps to the window's limits (and, in a host, to what the host
// allows). It shows while the pointer is over it or drags it, so the window opens on the same
// picture.
import { capture } from "./dom.js";
import { callNative } from "./native.js";

export function bindGrip() {
  const grip = document.createElement("div");
  grip.className = "grip";
  grip.id = "resizeGrip";
  grip.title = "drag to resize the window";
  grip.innerHTML = '<svg viewBox="0 0 16 16"><path d="M15,5 L5,15 M15,9 L9,15 M15,13 L13,15"/></svg>';
  document.body.appendChild(grip);

  // The drag's start, in screen pixels, which the window's own resizing leaves in place.
  let start = null;
  // One size asked for at a time; the latest wanted is asked for next.
  let asking = false;
  let wanted = null;
  const ask = () => {
    if (asking || !wanted) return;
    asking = true;
    const [w, h] = wanted;
    wanted = null;
    callNative("resizeWindow", w, h)
      .catch(() => {})
      .finally(() => {
        asking = false;
        ask();
      });
  };

  grip.addEventListener("pointerdown", (e) => {
    start = { x: e.screenX, y: e.screenY, width: window.innerWidth, height: window.innerHeight };
    capture(grip, e);
    grip.classList.add("dragging");
    e.preventDefault();
  });
  grip.addEventListener("pointermove", (e) => {
    if (!start) return;
    wanted = [Math.round(start.width + e.screenX - start.x), Math.round(start.height + e.screenY - start.y)];
    ask();
  });
  const end = () => {
    start = null;
    grip.classList.remove("dragging");
  };
  grip.addEventListener("pointerup", end);
  grip.addEventListener("pointercancel", end);
}
