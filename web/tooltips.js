// The page's own tooltips, from its elements' titles. The web engine's tooltip keeps the text
// it showed first while the pointer stays (a button whose title a click changed goes on
// showing the old one), and stays after its element is gone, so each title is taken into the
// element's data-tip and shown here instead: after the pointer rests on the element, or the
// keyboard comes to it, always with its current text, and gone once the element is pressed,
// hidden or removed.
const REST_MS = 550;
// Between the element and its tooltip, and between the tooltip and the box's edge.
const GAP = 6;

// An element's title becomes its data-tip; it stays its accessible description, and its name
// where it has no other.
function adopt(el) {
  const text = el.getAttribute("title");
  if (text === null) return;
  el.removeAttribute("title");
  el.dataset.tip = text;
  el.setAttribute("aria-description", text);
  if (!el.hasAttribute("aria-label") && !el.textContent.trim()) {
    el.setAttribute("aria-label", text);
    el.dataset.tipLabel = "";
  } else if ("tipLabel" in el.dataset) {
    el.setAttribute("aria-label", text);
  }
}

export function bindTooltips() {
  const box = document.querySelector(".plugin");
  if (!box) return;
  const tip = document.createElement("div");
  tip.className = "tip";
  tip.id = "tip";
  tip.setAttribute("role", "tooltip");
  box.appendChild(tip);

  let anchor = null;
  let timer = null;
  // The element last pressed shows no tooltip until the pointer has left it.
  let pressed = null;

  const hide = () => {
    clearTimeout(timer);
    timer = null;
    tip.classList.remove("shown");
    anchor = null;
  };

  // Below the element, or above it where the box ends, in the box's own (unscaled) pixels.
  function place() {
    const host = box.getBoundingClientRect();
    const s = box.offsetWidth > 0 ? host.width / box.offsetWidth : 1;
    const r = anchor.getBoundingClientRect();
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    const left = Math.max(GAP, Math.min(box.clientWidth - w - GAP, (r.left + r.width / 2 - host.left) / s - w / 2));
    const below = (r.bottom - host.top) / s + GAP;
    const top = below + h + GAP <= box.clientHeight ? below : (r.top - host.top) / s - GAP - h;
    tip.style.left = `${left.toFixed(1)}px`;
    tip.style.top = `${Math.max(GAP, top).toFixed(1)}px`;
  }

  function show() {
    timer = null;
    if (!anchor?.isConnected || !anchor.dataset.tip) return;
    tip.textContent = anchor.dataset.tip;
    place();
    tip.classList.add("shown");
  }

  function aim(el, wait) {
    if (el === anchor) return;
    hide();
    if (!el) return;
    anchor = el;
    timer = setTimeout(show, wait);
  }

  const tipped = (target) => {
    const el = target?.closest?.("[data-tip]");
    return el && box.contains(el) ? el : null;
  };

  for (const el of box.querySelectorAll("[title]")) adopt(el);
  box.addEventListener("pointerover", (e) => {
    const el = tipped(e.target);
    if (el !== pressed) pressed = null;
    aim(el === pressed ? null : el, REST_MS);
  });
  box.addEventListener("pointerleave", () => {
    pressed = null;
    hide();
  });
  // A press acts on the element: what it said before may say something else now.
  box.addEventListener(
    "pointerdown",
    (e) => {
      pressed = tipped(e.target);
      hide();
    },
    true
  );
  box.addEventListener("focusin", (e) => {
    if (e.target.matches?.(":focus-visible")) aim(tipped(e.target), REST_MS);
  });
  box.addEventListener("focusout", (e) => {
    if (anchor && anchor.contains(e.target)) hide();
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && anchor) hide();
  });

  // New and changed titles are taken as they come; the element shown follows its own text,
  // and the tooltip goes with an element that goes or hides.
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes" && record.attributeName === "title") adopt(record.target);
      for (const node of record.addedNodes ?? []) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        if (node.hasAttribute("title")) adopt(node);
        for (const el of node.querySelectorAll("[title]")) adopt(el);
      }
    }
    if (!anchor) return;
    if (!anchor.isConnected || !anchor.checkVisibility({ visibilityProperty: true })) hide();
    else if (tip.classList.contains("shown") && tip.textContent !== anchor.dataset.tip) {
      tip.textContent = anchor.dataset.tip;
      place();
    }
  }).observe(box, { subtree: true, childList: true, attributes: true, attributeFilter: ["title", "class", "hidden"] });
}
