// velmora's editor page: fits the fixed-size design into the plug-in window, binds the
// controls to the processor's parameters through the framework's web relays, edits the custom
// curve on the display and draws the live picture the editor sends 30 times a second.
import { getComboBoxState, getNativeFunction, getSliderState, getToggleState } from "./js/juce/index.js";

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

fit();
window.addEventListener("resize", fit);

// ---- Shared helpers -------------------------------------------------------------------------

const byId = (id) => document.getElementById(id);
const clamp = (v, lo = 0, hi = 1) => Math.max(lo, Math.min(hi, v));
// Drawing coordinates are written with one decimal: plenty for the view boxes and short text.
const f1 = (v) => v.toFixed(1);

// The display drawing's user space is 860 x 300; the curve spans 26..834 and stands on the
// floor line at y 286.
const FLOOR = 286;
const PADX = 26;
const X = (p) => PADX + clamp(p) * (860 - 2 * PADX);
const yAt = (v) => FLOOR - clamp(v) * 262;

// A relay reports its choice labels as a property; until its first report there are none.
const choicesOf = (state) => state.properties.choices ?? [];

// Nodes travel as [x, y] pairs, but a stored record may hold {x, y} objects; a missing or
// non-numeric coordinate reads as 0, as it does in the processor.
const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const toPoint = (n) => (Array.isArray(n) ? { x: num(n[0]), y: num(n[1]) } : { x: num(n?.x), y: num(n?.y) });
const toPair = (n) => [n.x, n.y];

// "M a L b L c ..." through points given as [x, y] numbers.
const polyline = (points) => points.map(([x, y], i) => `${i ? "L" : "M"}${f1(x)},${f1(y)}`).join(" ");

// The position of sample i of n spread evenly over [0, 1]; a single sample sits at 0.
const spread = (i, n) => (n > 1 ? i / (n - 1) : 0);

// ---- Curve samplers (also draw the user shape icons) ---------------------------------------

// Each node's level holds until the next node; before the first node its level holds too,
// as in the processor's step table.
function stepValAt(nodes, p) {
  if (!nodes.length) return 1;
  let s = 0;
  while (s + 1 < nodes.length && p >= nodes[s + 1].x) s++;
  return clamp(nodes[s].y);
}

// Uniform Catmull-Rom on the levels, the same spline the processor builds its smooth table
// from, so icons look like what plays.
function catmull(nodes, p) {
  const n = nodes.length;
  if (n < 2) return 1;
  let s = 0;
  while (s + 1 < n && p > nodes[s + 1].x) s++;
  const P0 = nodes[Math.max(s - 1, 0)];
  const P1 = nodes[s];
  const P2 = nodes[Math.min(s + 1, n - 1)];
  const P3 = nodes[Math.min(s + 2, n - 1)];
  const seg = Math.max(0.00001, P2.x - P1.x);
  const u = clamp((p - P1.x) / seg);
  return clamp(
    0.5 *
      (2 * P1.y +
        (P2.y - P0.y) * u +
        (2 * P0.y - 5 * P1.y + 4 * P2.y - P3.y) * u * u +
        (3 * P1.y - P0.y - 3 * P2.y + P3.y) * u * u * u)
  );
}

// ---- Gesture binders ------------------------------------------------------------------------

// Capturing keeps a drag alive outside the element; where the view refuses, the drag still
// works while the pointer stays over the page.
function capture(el, e) {
  try {
    el.setPointerCapture(e.pointerId);
  } catch {
    // ignored: see above
  }
}

// Vertical drag: 200 client pixels cover the range whatever the page's scale, and the value
// is always computed from the start of the drag, so overshooting does not drift.
function bindKnob(el, get, set, dragStart, dragEnd, render) {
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
function bindSlider(track, set, dragStart, dragEnd, render) {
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

// Options are matched to the parameter's choices by label, never by position, so the markup's
// order and the parameter's order need not agree. `target` maps a clicked option's label to
// the label to ask for (the rate modifier toggles back to "Straight").
function bindSeg(segId, state, attr, target = (label) => label) {
  const seg = byId(segId);
  if (!seg) return;
  const opts = [...seg.querySelectorAll(".opt")];
  const current = () => choicesOf(state)[state.getChoiceIndex()];

  const render = () => {
    const label = current();
    for (const opt of opts) opt.classList.toggle("on", opt.dataset[attr] === label);
  };

  for (const opt of opts) {
    opt.addEventListener("click", () => {
      const index = choicesOf(state).indexOf(target(opt.dataset[attr], current()));
      // The highlight follows the backend's report of the new value, not the click.
      if (index >= 0) state.setChoiceIndex(index);
    });
  }

  onReport(state, render);
}

// Registers a render on both events of a state and shows the state's value at once.
function onReport(state, render) {
  state.valueChangedEvent.addListener(render);
  state.propertiesChangedEvent.addListener(render);
  render();
}

// ---- Mix knob and sliders -------------------------------------------------------------------

// The arc sweeps 270 degrees: 471 is three quarters of the ring's circumference, and the gap
// of 628 (the whole circumference) hides the rest.
function setMixVisual(norm) {
  byId("mixArc")?.setAttribute("stroke-dasharray", `${f1(norm * 471)} 628`);
  const angle = ((135 + 270 * norm) * Math.PI) / 180;
  const dot = byId("mixDot");
  dot?.setAttribute("cx", f1(116 + 100 * Math.cos(angle)));
  dot?.setAttribute("cy", f1(116 + 100 * Math.sin(angle)));
  const text = byId("mixVal");
  if (text) text.textContent = `${Math.round(norm * 100)}%`;
}

// A bipolar fill always spans between the centre tick and the handle.
function setTrack(fillId, handleId, norm, bipolar) {
  const fill = byId(fillId);
  const handle = byId(handleId);
  if (handle) handle.style.left = `${norm * 100}%`;
  if (!fill) return;
  if (!bipolar) {
    fill.style.width = `${norm * 100}%`;
  } else if (norm >= 0.5) {
    fill.style.left = "50%";
    fill.style.width = `${(norm - 0.5) * 100}%`;
  } else {
    fill.style.left = `${norm * 100}%`;
    fill.style.width = `${(0.5 - norm) * 100}%`;
  }
}

const setBandVisual = (norm) => setTrack("bandFill", "bandHandle", norm, false);

function bindSliderState(name, trackId, render) {
  const state = getSliderState(name);
  const show = () => render(state.getNormalisedValue());
  bindSlider(
    byId(trackId),
    (n) => state.setNormalisedValue(n),
    () => state.sliderDragStarted(),
    () => state.sliderDragEnded(),
    render
  );
  onReport(state, show);
  return { state, show };
}

// ---- Page bindings --------------------------------------------------------------------------

// Without the native bridge the page keeps its static picture; only the scaling works. The
// framework's library puts a placeholder bridge in place when it finds none, so outside the
// plug-in the block still runs and the controls show the library's defaults.
if (window.__JUCE__) bindPage();

function bindPage() {
  // ---- Controls -----------------------------------------------------------------------------

  const mix = getSliderState("mix");
  bindKnob(
    byId("mixKnob"),
    () => mix.getNormalisedValue(),
    (n) => mix.setNormalisedValue(n),
    () => mix.sliderDragStarted(),
    () => mix.sliderDragEnded(),
    setMixVisual
  );
  onReport(mix, () => setMixVisual(mix.getNormalisedValue()));

  bindSliderState("band", "bandTrack", setBandVisual);
  bindSliderState("swing", "swingTrack", (n) => setTrack("swingFill", "swingHandle", n, false));
  const nudge = bindSliderState("nudge", "nudgeTrack", (n) => setTrack("nudgeFill", "nudgeHandle", n, true));
  // Double-click re-centres the nudge; no change gesture, like a host reset.
  byId("nudgeTrack")?.addEventListener("dblclick", () => {
    nudge.state.setNormalisedValue(0.5);
    nudge.show();
  });

  const rate = getComboBoxState("rate");
  bindSeg("rateSeg", rate, "rate");
  bindSeg("trigSeg", getComboBoxState("trigger"), "trig");
  // Each modifier button toggles its own mode; pressing one while the other is active
  // switches straight across.
  bindSeg("modSeg", getComboBoxState("ratemod"), "mod", (label, current) => (label === current ? "Straight" : label));

  const dynamic = getToggleState("dynamic");
  const dynBtn = byId("dynBtn");
  const led = dynBtn?.querySelector(".led");

  // The LED swells from 1.0 to 1.7 times its size and its glow from 6 to 22 pixels as the
  // duck deepens; with dynamic mode off it rests small and unlit.
  function updateLed(duck) {
    if (!led) return;
    if (dynamic.getValue()) {
      const d = clamp(duck);
      led.style.transform = `scale(${(1 + 0.7 * d).toFixed(3)})`;
      led.style.background = "radial-gradient(circle at 35% 30%, #fff, #ffd98a)";
      led.style.boxShadow = `0 0 ${Math.round(6 + 16 * d)}px rgba(255,236,180,${(0.55 + 0.45 * d).toFixed(2)}), 0 0 4px #fff`;
    } else {
      led.style.transform = "scale(0.9)";
      led.style.background = "radial-gradient(circle at 35% 30%, rgba(255,255,255,0.75), rgba(180,150,160,0.55))";
      led.style.boxShadow = "none";
    }
  }

  if (dynBtn) {
    dynBtn.addEventListener("click", () => dynamic.setValue(!dynamic.getValue()));
    onReport(dynamic, () => {
      dynBtn.classList.toggle("off", !dynamic.getValue());
      updateLed(0);
    });
  }

  // ---- Shape tiles --------------------------------------------------------------------------

  const curve = getComboBoxState("curve");
  const stockTiles = [...document.querySelectorAll("#tiles .tile:not(.gate)")];
  const gateTile = byId("gateTile");
  // The stock shapes as getShapes answered: [{pts, nodes}, ...] in choice order, or null.
  let allShapes = null;

  // Levels 0..1 in a 42 x 30 icon: x 2..40, y 27 (silence) up to 3 (no ducking).
  const iconPoint = (t, v) => [2 + 38 * t, 27 - 24 * clamp(v)];

  function drawTileIcon(tile, pts) {
    const path = tile.querySelector("svg path");
    if (!path || !Array.isArray(pts) || !pts.length) return;
    path.setAttribute("d", polyline(pts.map((v, i) => iconPoint(spread(i, pts.length), v))));
  }

  // Tiles wait invisible (keeping their grid cells) until the stock shapes arrive.
  function paint() {
    const ci = curve.getChoiceIndex();
    stockTiles.forEach((tile, i) => {
      const shape = allShapes?.[i];
      tile.style.visibility = shape ? "" : "hidden";
      if (shape) drawTileIcon(tile, shape.pts);
      tile.classList.toggle("on", i === ci);
    });
  }

  stockTiles.forEach((tile, i) =>
    tile.addEventListener("click", () => {
      if (allShapes?.[i]) curve.setChoiceIndex(i);
    })
  );
  onReport(curve, paint);

  // ---- Curve editor -------------------------------------------------------------------------

  const svg = document.querySelector(".display svg");
  const linePath = byId("curveLinePath");
  const fillPath = byId("curveFillPath");
  const handlesGroup = byId("handles");

  // Quarter notes per cycle of the rate choices "1/16" .. "1/1"; the modifier is not part of
  // the gate's grid.
  const RATE_QUARTERS = [0.25, 0.5, 1, 2, 4];
  const GATE_BAR_QUARTERS = 4;
  const MIN_GAP = 0.02;

  let nodes = [];
  let curveInterp = "smooth";
  // A custom curve that changed elsewhere (a program, a restored state) while a stock shape
  // was shown: the editor takes it when the custom choice comes.
  let pendingCustom = null;
  // The gate as it was last drawn, loaded or received. A rate change regrids from it, so
  // passing through a coarser grid (a host's control stepping from 1/8 to 1/2 by way of 1/4)
  // loses nothing: back on the drawn grid, the gate is the one drawn.
  let drawnGate = null;
  let drag = null;
  let gatePaint = null;
  let barQuarters = GATE_BAR_QUARTERS;

  const setCustomCurve = getNativeFunction("setCustomCurve");
  const getCustomCurve = getNativeFunction("getCustomCurve");

  const kCustom = () => Math.max(0, choicesOf(curve).length - 1);
  const isCustom = () => curve.getChoiceIndex() === kCustom();
  const isStep = () => curveInterp === "step";

  // A step gate covers one bar, cut into towers one rate step wide.
  function gateGrid() {
    const q = RATE_QUARTERS[rate.getChoiceIndex()] ?? 1;
    const n = Math.max(1, Math.round(barQuarters / q));
    return { n, w: 1 / n };
  }

  const towers = (n, w, level) => Array.from({ length: n }, (_, k) => ({ x: k * w, y: level(k) }));

  // Keeps a drawn gate that still fits the grid; anything else starts as an all-open grid.
  function enterGateGrid() {
    const { n, w } = gateGrid();
    if (isStep() && nodes.length === n) return;
    nodes = towers(n, w, () => 1);
    curveInterp = "step";
  }

  function paintGateAt(p) {
    const { n, w } = gateGrid();
    const idx = Math.min(n - 1, Math.max(0, Math.floor(p.x / w)));
    if (nodes[idx]) {
      nodes[idx].x = idx * w;
      nodes[idx].y = p.y;
    }
    pushCustom();
    drawStep(nodes);
    drawHandles();
  }

  // Closed on the beat, then alternating open and closed.
  function loadStarterGate() {
    const { n, w } = gateGrid();
    curveInterp = "step";
    nodes = towers(n, w, (k) => (k % 2 === 0 ? 0 : 1));
    if (!isCustom()) curve.setChoiceIndex(kCustom());
    pushCustom();
    redrawEditor();
  }

  function seedSmoothDefault() {
    const first = allShapes?.[0]?.nodes;
    nodes = Array.isArray(first)
      ? first.map(toPoint)
      : [
          { x: 0, y: 0 },
          { x: 0.5, y: 0.72 },
          { x: 1, y: 1 },
        ];
  }

  // The shown stock shape becomes the editable nodes, so a drag starts from what is drawn.
  function seedFromStock() {
    const ci = curve.getChoiceIndex();
    const stock = Array.isArray(allShapes) && ci < allShapes.length ? allShapes[ci]?.nodes : null;
    if (Array.isArray(stock) && stock.length) nodes = stock.map(toPoint);
  }

  const keepDrawnGate = () => (drawnGate = isStep() ? nodes.map((node) => ({ ...node })) : null);

  // Each new tower takes the drawn gate's level at its own centre: refining keeps the pattern.
  function resampleGateToGrid() {
    const { n, w } = gateGrid();
    const old = drawnGate ?? nodes;
    nodes = towers(n, w, (k) => stepValAt(old, (k + 0.5) * w));
  }

  // The editor takes a custom curve record as its nodes.
  function adoptCustom(record) {
    if (!Array.isArray(record?.nodes)) return;
    nodes = record.nodes.map(toPoint);
    curveInterp = record.interp === "step" ? "step" : "smooth";
    // A single tower is stored with its end-of-bar partner (see customMessage); the editor
    // holds it as the one tower it is.
    if (isStep() && nodes.length === 2 && nodes[1].x >= 1) nodes.length = 1;
    keepDrawnGate();
  }

  // A stock choice (from a tile, the host or a program) reloads its nodes; the custom choice
  // keeps whatever the editor holds, unless the custom curve changed elsewhere meanwhile.
  function onCurveChange() {
    if (!isCustom()) {
      curveInterp = "smooth";
      seedFromStock();
    } else if (pendingCustom) {
      adoptCustom(pendingCustom);
      pendingCustom = null;
    }
    redrawEditor();
  }

  // The smooth line comes from the processor's samples on the next frame; only the step
  // curve is drawn from the page's own nodes.
  function redrawEditor() {
    if (isStep()) drawStep(nodes);
    drawHandles();
    gateTile?.classList.toggle("on", isCustom() && isStep());
  }

  // The drawing stretches without keeping its aspect ratio, so each axis maps linearly.
  function toCurve(e) {
    const r = svg.getBoundingClientRect();
    if (!r.width || !r.height) return { x: 0, y: 0 };
    const vx = ((e.clientX - r.left) / r.width) * 860;
    const vy = ((e.clientY - r.top) / r.height) * 300;
    return { x: clamp((vx - PADX) / 808), y: clamp((FLOOR - vy) / 262) };
  }

  // The processor ignores a list of fewer than two nodes, so a single tower (rate "1/1" in
  // 4/4) goes out with a second node at the bar's end: the step table never reaches x 1, so
  // the whole bar plays the tower's level, as shown.
  function customMessage() {
    const pairs = nodes.map(toPair);
    if (isStep() && pairs.length === 1) pairs.push([1, pairs[0][1]]);
    return pairs;
  }

  // Sent on every edit, unthrottled; calls are never awaited and a failure changes nothing.
  // A regrid sends the gate without making it the drawn one.
  function pushCustom({ regrid = false } = {}) {
    if (!regrid) keepDrawnGate();
    pendingCustom = null;
    setCustomCurve(customMessage(), { interp: curveInterp }).catch(() => {});
  }

  function toCustom() {
    if (!isCustom()) curve.setChoiceIndex(kCustom());
    pushCustom();
  }

  // Rebuilt from markup on every edit and frame; the markup is only parsed again when it
  // changed, which spares the live frames most of the work while nothing moves.
  let handlesMarkup = null;
  function drawHandles() {
    if (!handlesGroup) return;
    const markup =
      nodes.length < 2
        ? ""
        : nodes.map((n, i) => `<circle class="node" data-node="${i}" cx="${f1(X(n.x))}" cy="${f1(yAt(n.y))}" r="7"/>`).join("");
    if (markup === handlesMarkup) return;
    handlesMarkup = markup;
    handlesGroup.innerHTML = markup;
  }

  // Towers: each node's level holds from its x to the next node's, the first from the left
  // edge, the last to the right edge.
  function drawStep(list) {
    if (!list.length) return;
    const s = [...list].sort((a, b) => a.x - b.x);
    const corners = [[X(0), yAt(s[0].y)]];
    for (let i = 1; i < s.length; i++) corners.push([X(s[i].x), yAt(s[i - 1].y)], [X(s[i].x), yAt(s[i].y)]);
    corners.push([X(1), yAt(s[s.length - 1].y)]);
    drawOutline(corners);
  }

  // Line through the points; fill from the floor up to them and back down.
  function drawOutline(points) {
    linePath?.setAttribute("d", polyline(points));
    fillPath?.setAttribute("d", `${polyline([[X(0), FLOOR], ...points, [X(1), FLOOR]])} Z`);
  }

  // ---- Pointer handling on the display drawing ----

  const handleAt = (e) => e.target.closest?.(".node") ?? null;

  // A double-click lands on the drawing (the pointer is captured there and the handles may
  // have been rebuilt in between), so the handle is found by position.
  const handleUnder = (e) => document.elementFromPoint(e.clientX, e.clientY)?.closest?.(".node") ?? null;

  function onDisplayDown(e) {
    if (e.shiftKey) {
      // Painting takes precedence over a handle under the pointer.
      gatePaint = true;
      enterGateGrid();
      if (!isCustom()) curve.setChoiceIndex(kCustom());
      paintGateAt(toCurve(e));
    } else {
      const handle = handleAt(e);
      if (!handle) return;
      drag = { idx: Number(handle.dataset.node) };
      // Editing the shown shape makes it the custom curve, with the same nodes.
      toCustom();
    }
    capture(svg, e);
    e.preventDefault();
  }

  function onDisplayMove(e) {
    if (gatePaint) {
      paintGateAt(toCurve(e));
      return;
    }
    const node = drag && nodes[drag.idx];
    if (!node) return;
    const p = toCurve(e);
    node.y = p.y;
    if (isStep()) {
      pushCustom();
      drawStep(nodes);
      drawHandles();
      return;
    }
    // Neighbours stay at least MIN_GAP apart; the ends may reach 0 and 1.
    const i = drag.idx;
    const lo = i > 0 ? nodes[i - 1].x + MIN_GAP : 0;
    const hi = i < nodes.length - 1 ? nodes[i + 1].x - MIN_GAP : 1;
    node.x = Math.max(lo, Math.min(hi, p.x));
    pushCustom();
    drawHandles();
  }

  function onDisplayUp() {
    drag = null;
    gatePaint = null;
  }

  // Step mode: any double-click leaves the gate for a smooth curve.
  function leaveGate() {
    curveInterp = "smooth";
    seedSmoothDefault();
    if (!isCustom()) curve.setChoiceIndex(kCustom());
    pushCustom();
    redrawEditor();
  }

  // Smooth mode: a double-click on an inner handle removes it, elsewhere adds a node.
  function editNodes(e) {
    const handle = handleUnder(e);
    if (handle) {
      const i = Number(handle.dataset.node);
      if (nodes.length <= 2 || i <= 0 || i >= nodes.length - 1) return;
      nodes.splice(i, 1);
    } else {
      const p = toCurve(e);
      const at = nodes.findIndex((n) => n.x >= p.x);
      nodes.splice(at < 0 ? nodes.length : at, 0, p);
    }
    toCustom();
    drawHandles();
  }

  if (svg) {
    svg.addEventListener("pointerdown", onDisplayDown);
    svg.addEventListener("pointermove", onDisplayMove);
    svg.addEventListener("pointerup", onDisplayUp);
    svg.addEventListener("pointercancel", onDisplayUp);
    svg.addEventListener("dblclick", (e) => (isStep() ? leaveGate() : editNodes(e)));
  }

  gateTile?.addEventListener("click", loadStarterGate);

  // Registered after the tile painter, so the tiles repaint first on a curve change.
  curve.valueChangedEvent.addListener(onCurveChange);
  curve.propertiesChangedEvent.addListener(onCurveChange);

  // A rate change carries a drawn gate onto the new grid; a new bar length alone does not.
  rate.valueChangedEvent.addListener(() => {
    if (!isStep()) return;
    resampleGateToGrid();
    pushCustom({ regrid: true });
    redrawEditor();
  });

  // The stored custom curve is taken only while the custom choice is current.
  getCustomCurve()
    .then((record) => {
      if (isCustom()) adoptCustom(record);
      redrawEditor();
    })
    .catch(() => {});

  // Every change of the custom curve that the page did not make (a program, a restored state)
  // arrives as it happens: shown at once while the custom choice is current, else kept for
  // when it comes (a program sends its gate before it selects the custom choice).
  window.__JUCE__.backend.addEventListener("customCurve", (record) => {
    if (!Array.isArray(record?.nodes)) return;
    if (!isCustom()) {
      pendingCustom = record;
      return;
    }
    adoptCustom(record);
    redrawEditor();
  });

  getNativeFunction("getShapes")()
    .then((shapes) => {
      if (!Array.isArray(shapes)) return;
      allShapes = shapes;
      paint();
      onCurveChange();
    })
    .catch(() => {});

  // ---- User shape row -----------------------------------------------------------------------

  const userRow = byId("userTiles");
  const setUserShapes = getNativeFunction("setUserShapes");
  // The saved shapes [{nodes: [[x, y], ...], interp}], in saving order; the position in the
  // list is a shape's only identity.
  let userShapes = [];

  const recordNodes = (record) => (Array.isArray(record?.nodes) ? record.nodes.map(toPoint) : []);

  function userIcon(record) {
    const list = recordNodes(record);
    const level = record?.interp === "step" ? stepValAt : catmull;
    const points = [];
    for (let k = 0; k < 72; k++) points.push(iconPoint(k / 71, level(list, k / 71)));
    return polyline(points);
  }

  function renderUserTiles() {
    if (!userRow) return;
    if (!userShapes.length) {
      userRow.innerHTML = '<span class="uhint">draw a shape and click "save shape"</span>';
      return;
    }
    userRow.innerHTML = userShapes
      .map(
        (record, i) =>
          `<div class="usertile" data-u="${i}"><svg viewBox="0 0 42 30"><path d="${userIcon(record)}"/></svg>` +
          `<span class="del" data-del="${i}">\u00d7</span></div>`
      )
      .join("");
  }

  // The whole list is written on every change; a failed write leaves the page's list as is.
  function persistUsers() {
    setUserShapes(userShapes).catch(() => {});
  }

  function loadUserShape(i) {
    const record = userShapes[i];
    nodes = recordNodes(record);
    curveInterp = record?.interp === "step" ? "step" : "smooth";
    pushCustom();
    // Asked for even when already selected: harmless, and the host sees the curve is custom.
    curve.setChoiceIndex(kCustom());
    redrawEditor();
  }

  byId("saveBtn")?.addEventListener("click", () => {
    if (nodes.length < 2) return;
    userShapes.push({ nodes: nodes.map(toPair), interp: curveInterp });
    persistUsers();
    renderUserTiles();
  });

  userRow?.addEventListener("click", (e) => {
    const del = e.target.closest(".del");
    if (del) {
      // Deleting does not also load the shape, nor touch the current curve.
      e.stopPropagation();
      userShapes.splice(Number(del.dataset.del), 1);
      persistUsers();
      renderUserTiles();
      return;
    }
    const tile = e.target.closest(".usertile");
    if (tile) loadUserShape(Number(tile.dataset.u));
  });

  getNativeFunction("getUserShapes")()
    .then(
      (list) => (userShapes = Array.isArray(list) ? list : []),
      () => (userShapes = [])
    )
    .then(renderUserTiles);

  // ---- Live display -------------------------------------------------------------------------

  const WAVE_CY = 158;
  const WAVE_H = 104;
  const waveGroup = byId("wave");
  const playhead = byId("playhead");
  const playDot = byId("playDot");
  const scDot = byId("scDot");
  // The smoothed display gain of the waveform, carried from frame to frame.
  let waveScale = 1;
  // [high, low]: the low band is painted last, in front.
  let wavePaths = null;

  function makeWavePaths() {
    const NS = "http://www.w3.org/2000/svg";
    return ["rgba(126,170,255,0.34)", "rgba(255,120,146,0.62)"].map((stroke) => {
      const path = document.createElementNS(NS, "path");
      path.setAttribute("fill", "none");
      path.setAttribute("stroke", stroke);
      path.setAttribute("stroke-width", "5");
      path.setAttribute("stroke-linecap", "round");
      waveGroup.appendChild(path);
      return path;
    });
  }

  // One vertical stroke per bin about the centre line; with round caps each is a rounded bar.
  // Strokes too short to see are left out.
  function barPath(values, N) {
    let d = "";
    for (let i = 0; i < N; i++) {
      const a = clamp((Number(values?.[i]) || 0) * waveScale) * WAVE_H;
      if (a < 0.4) continue;
      const x = f1(X(spread(i, N)));
      d += `M${x},${f1(WAVE_CY - a)} L${x},${f1(WAVE_CY + a)} `;
    }
    return d.trimEnd();
  }

  // The display gain glides towards bringing the loudest bin to 82 % of the height, so
  // transients do not make the picture flicker and silence does not blow up the noise floor.
  function drawWave(wlo, whi) {
    if (!waveGroup || !wlo.length) return;
    const N = wlo.length;
    let peak = 0;
    for (let i = 0; i < N; i++) peak = Math.max(peak, Number(wlo[i]) || 0, Number(whi?.[i]) || 0);
    const target = peak > 0.001 ? clamp(0.82 / peak, 0.25, 3.2) : waveScale;
    waveScale += (target - waveScale) * 0.08;
    wavePaths ??= makeWavePaths();
    wavePaths[0].setAttribute("d", barPath(whi, N));
    wavePaths[1].setAttribute("d", barPath(wlo, N));
  }

  function drawCurve(levels) {
    if (!Array.isArray(levels) || !levels.length) return;
    drawOutline(levels.map((v, i) => [X(spread(i, levels.length)), yAt(v)]));
  }

  // The dot shows the level of the sample at or before the phase.
  function movePlayhead(phase, levels) {
    const x = X(phase);
    playhead?.setAttribute("x1", x);
    playhead?.setAttribute("x2", x);
    if (!playDot || !Array.isArray(levels) || !levels.length) return;
    const idx = Math.min(levels.length - 1, Math.floor(clamp(phase) * (levels.length - 1)));
    playDot.setAttribute("cx", x);
    playDot.setAttribute("cy", yAt(levels[idx]));
  }

  // Every member is checked before use: a frame may lack any of them.
  function onLiveState(s) {
    if (!s || typeof s !== "object") return;
    if (Number.isFinite(s.barQuarters) && s.barQuarters > 0) barQuarters = s.barQuarters;
    scDot?.classList.toggle("lit", s.sc === true);
    if (Array.isArray(s.wlo)) drawWave(s.wlo, s.whi);
    if (Array.isArray(s.curve)) {
      // A gate shows the page's own towers; a smooth curve the processor's samples.
      if (isStep()) drawStep(nodes);
      else drawCurve(s.curve);
    }
    if (typeof s.phase === "number") movePlayhead(s.phase, s.curve);
    updateLed(typeof s.gain === "number" ? 1 - s.gain : 0);
    drawHandles();
  }

  window.__JUCE__.backend.addEventListener("liveState", onLiveState);
}
