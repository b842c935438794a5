// The page is laid out for one fixed box and scaled as a picture, so no geometry depends on
// the window size.
const DESIGN_WIDTH = 1200;
const DESIGN_HEIGHT = 580;
const FIT_MARGIN = 40;

// The box is fitted in units of `unit` CSS pixels: the user's zoom times the display's scale
// the web view does not draw itself (see zoom.js). At 1, the box fits the window with a margin
// and never grows past its design size; at 1.5 everything, the margin and that limit too, is
// half as large again, so a window zoomed with the page shows the same picture, larger.
function fit(unit) {
  const box = document.querySelector(".plugin");
  if (!box) return;
  const s =
    unit *
    Math.min(
      1,
      (window.innerWidth / unit - FIT_MARGIN) / DESIGN_WIDTH,
      (window.innerHeight / unit - FIT_MARGIN) / DESIGN_HEIGHT
    );
  // The transform origin is the box's centre and the body centres the box, so the scaled
  // picture stays in the middle of the window.
  box.style.transform = `scale(${s})`;
  // What sits outside the box, in its margin, is drawn at the unit.
  document.documentElement.style.setProperty("--unit", String(unit));
}

// Scales the box into the window now and on every resize, and keeps the page from scrolling.
// Returns setUnit, which refits the box in units of that many CSS pixels.
export function fitToWindow() {
  let unit = 1;
  fit(unit);
  window.addEventListener("resize", () => fit(unit));

  // The box keeps its full layout size inside a smaller window, so the browser would scroll
  // the body to bring a focused control to where it would sit unscaled, pushing the picture
  // aside. The page never scrolls.
  document.addEventListener(
    "scroll",
    (e) => {
      const el = e.target === document ? document.scrollingElement : e.target;
      if (el === document.body || el === document.documentElement) el.scrollTo(0, 0);
    },
    true
  );

  return {
    setUnit(next) {
      if (!(next > 0) || next === unit) return;
      unit = next;
      fit(unit);
    },
  };
}
