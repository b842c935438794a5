// One-line messages over the display, each shown for a few seconds.
import { byId } from "./dom.js";

const SHOWN_MS = 3500;

// Returns the function that shows a message.
export function createToast() {
  const toastEl = byId("toast");
  let toastTimer = null;
  return (text) => {
    if (!toastEl) return;
    toastEl.textContent = String(text);
    toastEl.classList.add("shown");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => toastEl.classList.remove("shown"), SHOWN_MS);
  };
}
