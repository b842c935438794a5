// Dragging a control: the knob's vertical drag and a track's horizontal press-and-drag. Each
// tells its start and end, so the host sees one change gesture per drag.
import { capture } from "./dom.js";
import { clamp } from "./geometry.js";

// Vertical drag: 200 client pixels cover the range whatever the page's scale, and the value
// is always computed from the start of the drag, so overshooting does not drift.
export function bindKnob(el, get, set, dragStart, dragEnd, render) {
  if (!el) return;
  el.style.cursor = "ns-resize";
  let start = null;
  el.addEventListener("pointerdown", (e) => {
    start = { y: e.clientY, value: get() };
    capture(el, e);
    dragStart();
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (!start) return;
    const n = clamp(start.value + (start.y - e.clientY) / 200);
    set(n);
    render(n);
  });
  const end = () => {
    if (!start) return;
    start = null;
    dragEnd();
  };
  // A cancelled pointer ends the drag too, so the host's change gesture is always closed.
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
  el.addEventListener("dblclick", () => {
    set(1);
    render(1);
  });
}

// Horizontal press-and-drag: the value jumps to the pressed point and follows the pointer.
// The track's on-screen rectangle already includes the page's scale.
export function bindSlider(track, set, dragStart, dragEnd, render) {
  if (!track) return;
  let dragging = false;
  const at = (e) => {
    const r = track.getBoundingClientRect();
    return r.width > 0 ? clamp((e.clientX - r.left) / r.width) : 0;
  };
  const move = (n) => {
    set(n);
    render(n);
  };
  track.addEventListener("pointerdown", (e) => {
    dragging = true;
    capture(track, e);
    dragStart();
    move(at(e));
    e.preventDefault();
  });
  window.addEventListener("pointermove", (e) => {
    if (dragging) move(at(e));
  });
  const end = () => {
    if (!dragging) return;
    dragging = false;
    dragEnd();
  };
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
}
