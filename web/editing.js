// The curve the editor holds and whose curve it is, shared by every part of the page that
// shows or changes it: the nodes and how they play, the stock shapes, the pattern that plays
// and one opened for editing, and the gesture in progress on the display. The parts read its
// properties and change them through its methods; a change of the opened or of the playing
// pattern is told to the listeners `on` registers, in the order they were registered.
import { toPair, toPoint } from "./curve-math.js";
import { GATE_BAR_QUARTERS } from "./gate.js";
import { choicesOf } from "./relays.js";

// `curve` and `rate` are the relays of the curve choice and of the rate; `timing` tells the
// gate's grid (see timing.js).
export function createEditing({ curve, rate, timing }) {
  const listeners = { opened: [], playing: [] };
  const tell = (event, value) => {
    for (const listener of listeners[event]) listener(value);
  };

  let nodes = [];
  let interp = "smooth";
  // A custom curve that changed elsewhere (a program, a restored state) while a stock shape
  // was shown: the editor takes it when the custom choice comes.
  let pending = null;
  // The gate as it was last drawn, loaded or received. A rate change regrids from it, so
  // passing through a coarser grid (a host's control stepping from 1/8 to 1/2 by way of 1/4)
  // loses nothing: back on the drawn grid, the gate is the one drawn.
  let drawnGate = null;
  // The bars the drawn gate spanned, for a longer or shorter cycle to repeat or stretch it.
  let drawnGateBars = 1;
  // How a drawn gate goes onto a cycle of more or fewer bars: "repeat" or "stretch".
  let gateFit = "repeat";
  // The changes of the custom curve made elsewhere that the plug-in has told of so far. A
  // regrid names it, so the plug-in can refuse one worked out from a gate it has replaced
  // meanwhile (a restored state or a program that changes the rate with the curve).
  let news = 0;
  // The stock shapes as getShapes answered: [{pts, nodes}, ...] in choice order, or null.
  let shapes = null;
  // The pattern that plays, as the live state last said (null before its first frame).
  let playing = null;
  // A pattern opened for editing without switching to it (Shift+click on its cell), or null
  // while the editor follows the pattern that plays. The host's "curve" control shows the
  // pattern that plays, so the opened one's curve choice is kept here, as the plug-in reports it.
  let opened = null;
  let openedChoice = 0;
  let barQuarters = GATE_BAR_QUARTERS;
  // The gesture on the display: a handle dragged ({idx}), a gate painted, or neither.
  let drag = null;
  let painting = false;

  const customChoice = () => Math.max(0, choicesOf(curve).length - 1);
  const shownChoice = () => (opened !== null ? openedChoice : curve.getChoiceIndex());
  const isCustom = () => shownChoice() === customChoice();
  const isStep = () => interp === "step";
  const keepDrawnGate = () => {
    drawnGate = isStep() ? nodes.map((node) => ({ ...node })) : null;
    drawnGateBars = timing.gateBars();
  };

  // The shown stock shape becomes the editable nodes, so a drag starts from what is drawn.
  function takeStock() {
    interp = "smooth";
    const ci = shownChoice();
    const stock = Array.isArray(shapes) && ci < shapes.length ? shapes[ci]?.nodes : null;
    if (Array.isArray(stock) && stock.length) nodes = stock.map(toPoint);
  }

  function takeSmoothDefault() {
    interp = "smooth";
    const first = shapes?.[0]?.nodes;
    nodes = Array.isArray(first)
      ? first.map(toPoint)
      : [
          { x: 0, y: 0 },
          { x: 0.5, y: 0.72 },
          { x: 1, y: 1 },
        ];
  }

  // A custom curve record becomes the nodes.
  function adopt(record) {
    if (!Array.isArray(record?.nodes)) return;
    nodes = record.nodes.map(toPoint);
    interp = record.interp === "step" ? "step" : "smooth";
    // A single tower is stored with its end-of-bar partner (see customMessage); the editor
    // holds it as the one tower it is.
    if (isStep() && nodes.length === 2 && nodes[1].x >= 1) nodes.length = 1;
    keepDrawnGate();
  }

  return {
    curve,
    rate,
    timing,
    on(event, listener) {
      listeners[event].push(listener);
    },

    get nodes() {
      return nodes;
    },
    setNodes(list) {
      nodes = list;
    },
    get interp() {
      return interp;
    },
    setInterp(value) {
      interp = value;
    },
    isStep,
    get pending() {
      return pending;
    },
    setPending(record) {
      pending = record;
    },
    get drawnGate() {
      return drawnGate;
    },
    get drawnGateBars() {
      return drawnGateBars;
    },
    get gateFit() {
      return gateFit;
    },
    setGateFit(fit) {
      if (fit === "repeat" || fit === "stretch") gateFit = fit;
    },
    keepDrawnGate,
    get news() {
      return news;
    },
    heardNews() {
      news++;
    },
    get shapes() {
      return shapes;
    },
    setShapes(list) {
      shapes = list;
    },
    get barQuarters() {
      return barQuarters;
    },
    setBarQuarters(quarters) {
      barQuarters = quarters;
    },

    get playing() {
      return playing;
    },
    setPlaying(k) {
      if (k === playing) return;
      playing = k;
      tell("playing", k);
    },
    get opened() {
      return opened;
    },
    setOpened(k) {
      if (k === opened) return;
      opened = k;
      tell("opened", k);
    },
    get openedChoice() {
      return openedChoice;
    },
    setOpenedChoice(index) {
      openedChoice = index;
    },
    customChoice,
    shownChoice,
    isCustom,
    // The curve drawn is not the one that plays.
    elsewhere: () => opened !== null && opened !== (playing ?? 0),

    get drag() {
      return drag;
    },
    setDrag(handle) {
      drag = handle;
    },
    get painting() {
      return painting;
    },
    setPainting(on) {
      painting = on;
    },
    // A gesture in progress keeps its nodes: nothing from outside replaces them meanwhile.
    get busy() {
      return Boolean(drag || painting);
    },

    takeStock,
    takeSmoothDefault,
    adopt,
    // The nodes for the pattern's custom record: a stock choice keeps the record for when the
    // custom choice comes; the custom choice without one plays the first stock shape.
    takeRecord(record) {
      const custom = Array.isArray(record?.nodes) ? record : null;
      pending = null;
      if (!isCustom()) {
        takeStock();
        pending = custom;
      } else if (custom) {
        adopt(custom);
      } else {
        takeSmoothDefault();
      }
    },
    // The nodes as the plug-in takes them. The processor ignores a list of fewer than two
    // nodes, so a single tower (rate "1/1" in 4/4) goes out with a second node at the bar's
    // end: the step table never reaches x 1, so the whole bar plays the tower's level, as shown.
    customMessage() {
      const pairs = nodes.map(toPair);
      if (isStep() && pairs.length === 1) pairs.push([1, pairs[0][1]]);
      return pairs;
    },
  };
}
