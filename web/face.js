// The left panel's second face: the button that turns the panel to it and back, and the tabs
// of its pages. Which face and page show outlasts the window, in the editor's prefs.
import { byId, keyboardButton } from "./dom.js";

// The left panel turns to its second face and back. The face not shown takes neither pointer
// nor keyboard. Escape turns back wherever the keyboard is, but in a text field or a menu,
// and is taken: nothing else answers that Escape.
function bindFlip(onChange) {
  const button = byId("moreBtn");
  const face = byId("moreFace");
  const panel = button?.closest(".left");
  if (!button || !face || !panel) return () => {};
  const moreTitle = button.title;
  const set = (flipped) => {
    panel.classList.toggle("flipped", flipped);
    button.setAttribute("aria-expanded", String(flipped));
    face.setAttribute("aria-hidden", String(!flipped));
    button.title = flipped ? "back to mix, band, swing and nudge (Escape)" : moreTitle;
  };
  button.addEventListener("click", () => {
    set(!panel.classList.contains("flipped"));
    onChange(panel.classList.contains("flipped"));
  });
  window.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || e.defaultPrevented || !panel.classList.contains("flipped")) return;
    if (e.target instanceof HTMLInputElement || e.target.closest?.(".menu")) return;
    const inside = face.contains(document.activeElement);
    set(false);
    onChange(false);
    if (inside) button.focus();
    e.preventDefault();
  });
  return set;
}

// The second face's pages, one shown at a time.
function bindTabs(onChange) {
  const tabs = [...document.querySelectorAll("#faceTabs .xopt")];
  const pages = [...document.querySelectorAll(".face2 .xpage")];
  const show = (tab) => {
    if (!tabs.some((t) => t.dataset.tab === tab)) return;
    for (const t of tabs) {
      t.classList.toggle("on", t.dataset.tab === tab);
      t.setAttribute("aria-selected", String(t.dataset.tab === tab));
    }
    for (const page of pages) page.hidden = page.dataset.page !== tab;
  };
  for (const t of tabs) {
    keyboardButton(t);
    t.setAttribute("role", "tab");
    t.addEventListener("click", () => {
      show(t.dataset.tab);
      onChange(t.dataset.tab);
    });
  }
  // The page the markup shows, until the prefs or a click choose another.
  show(tabs.find((t) => t.classList.contains("on"))?.dataset.tab);
  return show;
}

// Binds the face and its tabs; each change is saved. Returns restore, which takes the face
// and page from stored prefs.
export function bindFace(savePrefs) {
  const showTab = bindTabs((tab) => savePrefs({ tab }));
  const setFlipped = bindFlip((flipped) => savePrefs({ flipped }));
  return {
    restore(stored) {
      if (stored.flipped === true) setFlipped(true);
      if (typeof stored.tab === "string") showTab(stored.tab);
    },
  };
}
