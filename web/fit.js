// The page is laid out for one fixed box and scaled as a picture, so no geometry depends on
// the window size.
const DESIGN_WIDTH = 1200;
const DESIGN_HEIGHT = 580;
const FIT_MARGIN = 40;

function fit() {
  const box = document.querySelector(".plugin");
  if (!box) return;
  const s = Math.min(
    1,
    (window.innerWidth - FIT_MARGIN) / DESIGN_WIDTH,
    (window.innerHeight - FIT_MARGIN) / DESIGN_HEIGHT
  );
  // The transform origin is the box's centre and the body centres the box, so the scaled
  // picture stays in the middle of the window.
  box.style.transform = `scale(${s})`;
}

// Scales the box into the window now and on every resize, and keeps the page from scrolling.
export function fitToWindow() {
  fit();
  window.addEventListener("resize", fit);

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
}
