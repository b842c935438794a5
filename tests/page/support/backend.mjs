// A stand-in for the plug-in's native side of the web view, injected before the page loads.
//
// It defines window.__JUCE__ the way the native web view does (postMessage, the initialisation
// data, the low-level backend with emitByBackend) and behaves like the editor's relays with
// their parameter attachments: it answers "requestInitialUpdate" with the properties and then
// the value, takes values the page sends and reports them back, and completes native function
// calls from a table. Everything the page sends is recorded, so tests can assert what it asked
// for. The page's code cannot tell it from the plug-in.

// The editor's relays, with the parameters' names, indices and defaults.
export const VELMORA_RELAYS = {
  mix: { kind: "slider", name: "Mix", parameterIndex: 0, start: 0, end: 1, skew: 1, interval: 0, value: 1 },
  band: { kind: "slider", name: "Band", parameterIndex: 8, start: 0, end: 1, skew: 1, interval: 0, value: 1 },
  swing: { kind: "slider", name: "Swing", parameterIndex: 5, start: 0, end: 1, skew: 1, interval: 0, value: 0 },
  nudge: { kind: "slider", name: "Nudge", parameterIndex: 6, start: -0.5, end: 0.5, skew: 1, interval: 0, value: 0 },
  rate: { kind: "comboBox", name: "Rate", parameterIndex: 3, choices: ["1/16", "1/8", "1/4", "1/2", "1/1"], index: 2 },
  ratemod: { kind: "comboBox", name: "Rate Mod", parameterIndex: 4, choices: ["Straight", "Triplet", "Dotted"], index: 0 },
  curve: {
    kind: "comboBox", name: "Curve", parameterIndex: 7,
    choices: ["Classic", "Long", "Drop", "Notch", "Mountain", "Valley", "Custom"], index: 0,
  },
  trigger: { kind: "comboBox", name: "Trigger", parameterIndex: 10, choices: ["SYNC", "MIDI", "AUDIO"], index: 0 },
  dynamic: { kind: "toggle", name: "Dynamic Mode", parameterIndex: 9, value: false },
  depth: { kind: "slider", name: "Depth", parameterIndex: 1, start: 0, end: 1, skew: 1, interval: 0, value: 1 },
  smooth: { kind: "slider", name: "Smooth", parameterIndex: 2, start: 0, end: 1, skew: 1, interval: 0, value: 0.2 },
  lookahead: { kind: "slider", name: "Lookahead", parameterIndex: 11, start: 0, end: 12, skew: 1, interval: 0.1, value: 0 },
  sensitivity: { kind: "slider", name: "Sensitivity", parameterIndex: 12, start: 0, end: 100, skew: 1, interval: 1, value: 50 },
  holdoff: { kind: "slider", name: "Hold-off", parameterIndex: 13, start: 5, end: 500, skew: 1, interval: 1, value: 50 },
  focus: { kind: "comboBox", name: "Detector Focus", parameterIndex: 14, choices: ["Full", "Lows", "Highs"], index: 0 },
  listen: { kind: "toggle", name: "Listen", parameterIndex: 15, value: false },
  notelow: { kind: "slider", name: "Note Low", parameterIndex: 16, start: 0, end: 127, skew: 1, interval: 1, value: 0 },
  notehigh: { kind: "slider", name: "Note High", parameterIndex: 17, start: 0, end: 127, skew: 1, interval: 1, value: 127 },
  pattern: { kind: "slider", name: "Pattern", parameterIndex: 18, start: 1, end: 12, skew: 1, interval: 1, value: 1 },
  patternswitch: { kind: "comboBox", name: "Pattern Switch", parameterIndex: 19, choices: ["Cycle", "Bar", "Now"], index: 0 },
  patternoctave: {
    kind: "comboBox", name: "Pattern Octave", parameterIndex: 20,
    choices: ["Off", ...Array.from({ length: 10 }, (_, k) => `C${k - 1}`)], index: 1,
  },
  patternnotes: { kind: "comboBox", name: "Pattern Notes", parameterIndex: 21, choices: ["Select + Trigger", "Select Only"], index: 0 },
  cycle: {
    kind: "comboBox", name: "Cycle", parameterIndex: 22,
    choices: ["Rate", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2 Bars", "4 Bars", "8 Bars"], index: 0,
  },
  ratemode: { kind: "comboBox", name: "Rate Mode", parameterIndex: 23, choices: ["Sync", "Hz"], index: 0 },
  ratehz: { kind: "slider", name: "Rate Hz", parameterIndex: 24, start: 0.05, end: 100, skew: 1, interval: 0, value: 2 },
  aftertrigger: { kind: "comboBox", name: "After Trigger", parameterIndex: 25, choices: ["One-shot", "Loop"], index: 0 },
  retrigger: { kind: "comboBox", name: "Retrigger", parameterIndex: 26, choices: ["Restart", "Ignore"], index: 0 },
};

// The six stock shapes' node lists, in the order of the curve choices (the processor's own).
export const STOCK_NODES = [
  [[0, 0], [0.13, 0], [0.5, 0.72], [1, 1]],
  [[0, 0], [0.32, 0], [0.62, 0.6], [1, 1]],
  [[0, 1], [0.32, 1], [0.6, 0], [1, 0.25]],
  [[0, 1], [0.42, 1], [0.5, 0], [1, 1]],
  [[0, 0.2], [0.5, 1], [1, 0.2]],
  [[0, 1], [0.4, 1], [0.7, 0], [0.8, 0], [1, 0.9]],
].map((nodes) => nodes.map(([x, y]) => [Math.fround(x), Math.fround(y)]));

// The eight factory programs as the processor applies them: the values they set (every other
// parameter goes back to its default) and, for the gates, the tower levels every pattern's
// custom curve takes.
export const FACTORY_PROGRAMS = [
  ["Classic Pump", {}],
  ["Long Pump", { smooth: 0.22, curve: 1 }],
  ["Keep the Air", { band: 0.35 }],
  ["Pre-Duck", { nudge: 0.15 }],
  ["Subtle Glue", { mix: 0.45, depth: 0.6, smooth: 0.35 }],
  ["Trance Gate 1/8", { smooth: 0.1, rate: 1, curve: 6 }, [0, 1, 0, 1, 0, 1, 0, 1]],
  ["Trance Gate 1/16", { smooth: 0.1, rate: 0, curve: 6 }, [0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1]],
  ["Stutter", { smooth: 0.1, rate: 1, curve: 6 }, [1, 0, 1, 1, 0, 1, 0, 1]],
].map(([name, values, gate = []]) => ({ name, values, gate }));

const TABLE_SIZE = 2048;

// A 2048-entry curve table the way the processor builds it: a Catmull-Rom spline through the
// nodes, or step towers, from the nodes sorted by x; fewer nodes than needed give a flat 1.
export function curveTable(pairs, step) {
  const nodes = pairs.map(([x, y]) => ({ x: Math.min(1, Math.max(0, x)), y: Math.min(1, Math.max(0, y)) }));
  nodes.sort((a, b) => a.x - b.x);
  const table = new Float32Array(TABLE_SIZE).fill(1);
  const n = nodes.length;
  if (n < (step ? 1 : 2)) return table;
  for (let i = 0, j = 0; i < TABLE_SIZE; i++) {
    const t = i / TABLE_SIZE;
    if (step) {
      while (j + 1 < n && t >= nodes[j + 1].x) j++;
      table[i] = nodes[j].y;
      continue;
    }
    let s = 0;
    while (s + 1 < n && t > nodes[s + 1].x) s++;
    const [y0, y1, y2, y3] = [s - 1, s, s + 1, s + 2].map((k) => nodes[Math.min(Math.max(k, 0), n - 1)].y);
    const p1 = nodes[s];
    const p2 = nodes[Math.min(s + 1, n - 1)];
    const u = Math.min(1, Math.max(0, (t - p1.x) / Math.max(p2.x - p1.x, 0.00001)));
    const v = 0.5 * (2 * y1 + (y2 - y0) * u + (2 * y0 - 5 * y1 + 4 * y2 - y3) * u * u + (3 * y1 - y0 - 3 * y2 + y3) * u * u * u);
    table[i] = Math.min(1, Math.max(0, v));
  }
  return table;
}

// The active table sampled at `count` points over one cycle, the last one back at phase 0:
// "getShapes" uses 64 points without interpolation, the live state 160 with it.
export function sampleTable(table, count, interpolate) {
  const out = [];
  for (let i = 0; i < count; i++) {
    const p = TABLE_SIZE * ((i / (count - 1)) % 1);
    const k = Math.floor(p) & (TABLE_SIZE - 1);
    const next = table[(k + 1) & (TABLE_SIZE - 1)];
    out.push(interpolate ? Math.fround(table[k] + (next - table[k]) * (p - Math.floor(p))) : table[k]);
  }
  return out;
}

// What "getShapes" answers: per stock shape its 64 samples and its nodes.
export const STOCK_SHAPES = STOCK_NODES.map((nodes) => ({ pts: sampleTable(curveTable(nodes, false), 64, false), nodes }));

// Runs inside the page, before any of its scripts; it must stay self-contained.
function installNativeSide({ relays, functions, platform, held: startHeld, plugin, programs, defaults }) {
  const log = [];
  const calls = [];
  let held = startHeld ? [] : null;

  const listeners = new Map();
  let nextListenerId = 0;

  // The same low-level backend that the native side injects ahead of the page.
  const backend = {
    addEventListener(eventId, fn) {
      if (!listeners.has(eventId)) listeners.set(eventId, new Map());
      const id = nextListenerId++;
      listeners.get(eventId).set(id, fn);
      return [eventId, id];
    },
    removeEventListener([eventId, id]) {
      listeners.get(eventId)?.delete(id);
    },
    emitEvent(eventId, object) {
      window.__JUCE__.postMessage(JSON.stringify({ eventId, payload: object }));
    },
    emitByBackend(eventId, json) {
      const object = JSON.parse(json);
      for (const fn of [...(listeners.get(eventId)?.values() ?? [])]) fn(object);
    },
  };

  // The native side evaluates its emissions as scripts of their own, so they always arrive
  // after the page's current task; while held (a busy message thread) they queue up.
  const send = (eventId, payload) => {
    const json = JSON.stringify(payload);
    if (held) held.push([eventId, json]);
    else setTimeout(() => backend.emitByBackend(eventId, json), 0);
  };

  const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));

  // Per relay kind: its event prefix, what its attachment reports, and how the parameter
  // takes a value from the page (returns whether the value changed; unchanged values are
  // not reported back, as with the framework's attachments).
  const KINDS = {
    slider: {
      prefix: "__juce__slider",
      properties: (r) => ({
        start: r.start, end: r.end, skew: r.skew, name: r.name, label: r.label ?? "",
        numSteps: r.interval > 0 ? Math.floor((r.end - r.start) / r.interval) + 1 : 0x7fffffff,
        interval: r.interval, parameterIndex: r.parameterIndex,
      }),
      reported: (r) => r.value,
      take(r, value) {
        let v = clamp(Number(value), r.start, r.end);
        if (r.interval > 0) v = clamp(r.start + r.interval * Math.round((v - r.start) / r.interval), r.start, r.end);
        if (v === r.value) return false;
        r.value = v;
        return true;
      },
    },
    comboBox: {
      prefix: "__juce__comboBox",
      properties: (r) => ({ name: r.name, parameterIndex: r.parameterIndex, choices: r.choices }),
      reported: (r) => (r.choices.length > 1 ? r.index / (r.choices.length - 1) : 0),
      take(r, value) {
        const index = clamp(Math.round(Number(value) * (r.choices.length - 1)), 0, Math.max(0, r.choices.length - 1));
        if (index === r.index) return false;
        r.index = index;
        return true;
      },
    },
    toggle: {
      prefix: "__juce__toggle",
      properties: (r) => ({ name: r.name, parameterIndex: r.parameterIndex }),
      reported: (r) => r.value,
      take(r, value) {
        const v = Boolean(value);
        if (v === r.value) return false;
        r.value = v;
        return true;
      },
    },
  };

  const byEventId = new Map();
  const byName = new Map();
  for (const [name, config] of Object.entries(relays)) {
    const relay = { ...config, eventId: KINDS[config.kind].prefix + name };
    byEventId.set(relay.eventId, relay);
    byName.set(name, relay);
  }

  const reportValue = (relay) =>
    send(relay.eventId, { eventType: "valueChanged", value: KINDS[relay.kind].reported(relay) });
  const reportProperties = (relay) =>
    send(relay.eventId, { eventType: "propertiesChanged", ...KINDS[relay.kind].properties(relay) });

  const answers = new Map(Object.entries(functions));

  // The plug-in's native functions over a model of what they touch: the processor's recorded
  // custom curve and curve choice, the user shape file, the edit history, the clipboard and
  // the file chooser. Entries of `functions` take precedence.
  const store = plugin && {
    customCurve: plugin.customCurve ?? null,
    userShapes: plugin.userShapes,
    shapes: plugin.shapes,
    clipboard: plugin.clipboard ?? "",
    // What the file chooser gives: a list of shapes or any other text read from the file, or
    // undefined for a cancelled chooser.
    importFile: plugin.importFile,
    exported: [],
    prefs: plugin.prefs ?? {},
    // The pattern the editor shows: null while it follows the one that plays.
    editedPattern: plugin.edited ?? null,
    // The pattern that plays, whose curve choice is the curve control's and whose custom curve
    // is customCurve above; the other patterns' {curve, custom} records, each a copy of the
    // first curve until given one.
    active: plugin.active ?? 0,
    others: new Map(Object.entries(plugin.patterns ?? {}).map(([k, record]) => [Number(k), record])),
    history: { steps: [], cursor: 0, pending: null },
    // The user's zoom as the settings file holds it, and the window's device pixels per pixel.
    zoom: plugin.zoom ?? 1,
    scale: plugin.scale ?? 1,
  };

  const copyOf = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  const curveRelay = () => byName.get("curve");
  const firstRecord = store && { curve: curveRelay().index, custom: copyOf(store.customCurve) };
  const edited = () => store.editedPattern ?? store.active;
  const patternOf = (k) =>
    k === store.active
      ? { curve: curveRelay().index, custom: store.customCurve }
      : { ...firstRecord, ...store.others.get(k) };
  // A pattern's record as the plug-in keeps it: the active one's choice moves the curve
  // control, whose relay reports it.
  function setPattern(k, { curve, custom }) {
    if (k !== store.active) {
      store.others.set(k, { ...patternOf(k), ...(curve !== undefined && { curve }), ...(custom && { custom: copyOf(custom) }) });
      return;
    }
    if (custom) store.customCurve = copyOf(custom);
    if (curve !== undefined && curveRelay().index !== curve) {
      curveRelay().index = curve;
      reportValue(curveRelay());
    }
  }
  const snapshot = (k = edited()) => ({ pattern: k, curve: patternOf(k).curve, custom: copyOf(patternOf(k).custom) ?? undefined });
  const counts = () => ({ undo: store.history.cursor, redo: store.history.steps.length - store.history.cursor });
  // The plug-in sets the record, then the curve parameter, on the step's own pattern; a step of
  // every pattern (a preset loaded) sets each, and the page is shown the edited pattern's.
  const apply = (shot) =>
    shot.patterns ? shot.patterns.forEach(apply) : setPattern(shot.pattern ?? edited(), { curve: shot.curve, custom: shot.custom });
  const shown = (shot) => (shot.patterns ? shot.patterns[edited()] : shot);
  const begin = () => (store.history.pending = snapshot());
  function end() {
    const h = store.history;
    const after = snapshot();
    if (h.pending && JSON.stringify(h.pending) !== JSON.stringify(after)) {
      h.steps.splice(h.cursor);
      h.steps.push({ before: h.pending, after });
      if (h.steps.length > 200) h.steps.shift();
      h.cursor = h.steps.length;
    }
    h.pending = null;
    return counts();
  }
  // A curve record as the plug-in accepts it: at least two [x, y] pairs of finite numbers.
  function curveRecord(text) {
    let record;
    try {
      record = JSON.parse(text);
    } catch {
      return null;
    }
    const nodes = record?.nodes;
    const finite = (n) => Array.isArray(n) && n.length === 2 && n.every(Number.isFinite);
    if (!Array.isArray(nodes) || nodes.length < 2 || nodes.length > 256 || !nodes.every(finite)) return null;
    const unit = (v) => Math.min(1, Math.max(0, v));
    return { nodes: nodes.map(([x, y]) => [unit(x), unit(y)]), interp: record.interp === "step" ? "step" : "smooth" };
  }
  const sameShape = (a, b) => JSON.stringify([a.nodes, a.interp]) === JSON.stringify([b.nodes, b.interp]);

  // Presets. The settings are every relay's value and every pattern's {curve, custom}; the
  // pattern that plays is the one the "pattern" relay names once a preset loads.
  const valueOf = (relay) => (relay.kind === "comboBox" ? relay.index : relay.value);
  const captureSettings = () => ({
    values: Object.fromEntries([...byName].map(([name, relay]) => [name, valueOf(relay)])),
    patterns: Array.from({ length: 12 }, (_, k) => ({ curve: patternOf(k).curve, custom: copyOf(patternOf(k).custom) ?? null })),
  });
  // The "curve" relay shows the pattern that plays, which MIDI switches, and a pattern on a
  // stock shape plays none of its custom curve: neither is part of a digest.
  const digestOf = ({ values, patterns }) =>
    JSON.stringify([{ ...values, curve: null }, patterns.map((p) => (p.curve === curveRelay().choices.length - 1 ? p : { curve: p.curve }))]);
  // A fresh instance's settings: every parameter at its default, every pattern the first shape.
  const fresh = { values: defaults, patterns: Array.from({ length: 12 }, () => ({ curve: defaults.curve, custom: null })) };
  function setActive(k) {
    if (k === store.active) return;
    store.others.set(store.active, { curve: curveRelay().index, custom: copyOf(store.customCurve) });
    const next = patternOf(k);
    store.others.delete(k);
    store.active = k;
    store.customCurve = copyOf(next.custom) ?? null;
    if (curveRelay().index !== next.curve) {
      curveRelay().index = next.curve;
      reportValue(curveRelay());
    }
  }
  function setRelay(name, value) {
    const relay = byName.get(name);
    if (valueOf(relay) === value) return;
    if (relay.kind === "comboBox") relay.index = value;
    else relay.value = value;
    reportValue(relay);
  }
  // Custom curves first, then the parameters, then the named pattern plays; a curve the page
  // did not make reaches it as the plug-in's "customCurve" event.
  function applySettings({ values, patterns }) {
    const editedBefore = JSON.stringify(patternOf(edited()).custom ?? null);
    patterns.forEach((record, k) => setPattern(k, { custom: record.custom }));
    patterns.forEach((record, k) => {
      if (!record.custom && k !== store.active) store.others.set(k, { ...patternOf(k), custom: null });
      if (!record.custom && k === store.active) store.customCurve = null;
    });
    for (const [name, value] of Object.entries(values)) if (name !== "curve") setRelay(name, value);
    setActive(Math.max(0, Math.min(11, Math.round(values.pattern ?? 1) - 1)));
    patterns.forEach((record, k) => setPattern(k, { curve: record.curve }));
    const custom = patternOf(edited()).custom;
    if (custom && JSON.stringify(custom) !== editedBefore) send("customCurve", copyOf(custom));
  }
  const FRESH = { name: programs[0].name, kind: "factory", file: null };
  // The folder's files by name: {name, settings} or {damaged: true}; the preset the settings
  // came from, unchanged when the page opens (a fresh instance's is the first program's).
  const presets = store && {
    files: new Map(
      (plugin.presets ?? []).map(({ name, file, values, patterns, damaged }) => [
        file ?? `${name}.json`,
        damaged
          ? { damaged: true }
          : {
              name,
              settings: {
                values: { ...defaults, ...values },
                patterns: patterns ?? Array.from({ length: 12 }, () => ({ curve: values?.curve ?? defaults.curve, custom: null })),
              },
            },
      ])
    ),
    current: plugin.preset ? { file: null, ...plugin.preset, digest: digestOf(captureSettings()) } : { ...FRESH, digest: digestOf(fresh) },
    slot: "A",
    other: null,
  };
  const presetState = () => ({
    name: presets.current.name,
    kind: presets.current.kind,
    file: presets.current.file ?? null,
    changed: digestOf(captureSettings()) !== presets.current.digest,
    slot: presets.slot,
    comparing: presets.other !== null,
  });
  const loadedAs = (identity) => (presets.current = { ...identity, digest: digestOf(captureSettings()) });
  function loadProgram(k) {
    const program = programs[k];
    const gate = program.gate.length ? { nodes: program.gate.map((y, i) => [i / program.gate.length, y]), interp: "step" } : null;
    const values = { ...defaults, ...program.values };
    const patterns = Array.from({ length: 12 }, (_, i) => ({ curve: values.curve, custom: gate ?? patternOf(i).custom ?? null }));
    applySettings({ values: { ...values, pattern: 1 }, patterns });
    loadedAs({ name: program.name, kind: "factory", file: null });
  }
  const cleanName = (name) => String(name).replace(/[\u0000-\u001f\u007f]/g, " ").replace(/\s+/g, " ").trim().slice(0, 64);
  const stemOf = (name) =>
    name.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, "_").replace(/^[. ]+/, "").replace(/[. ]+$/, "") || "preset";
  const named = (name, except) =>
    [...presets.files].find(([file, p]) => !p.damaged && file !== except && p.name.toLowerCase() === name.toLowerCase());
  function freeFile(name, own) {
    for (let n = 1; ; n++) {
      const file = `${stemOf(name)}${n > 1 ? ` ${n}` : ""}.json`;
      if (file === own || !presets.files.has(file)) return file;
    }
  }
  const refused = (error, more) => ({ ok: false, error, ...more });
  const taken = ([file, p]) => refused(`There is already a preset named "${p.name}"`, { exists: true });
  const withState = (more) => ({ ok: true, state: presetState(), ...more });
  // A load from the window is one history step of every pattern's curve.
  const snapshotAll = () => ({ patterns: Array.from({ length: 12 }, (_, k) => snapshot(k)) });
  function loadAsOneStep(load) {
    store.history.pending = snapshotAll();
    const error = load();
    const h = store.history;
    const after = snapshotAll();
    if (!error && JSON.stringify(h.pending) !== JSON.stringify(after)) {
      h.steps.splice(h.cursor);
      h.steps.push({ before: h.pending, after });
      if (h.steps.length > 200) h.steps.shift();
      h.cursor = h.steps.length;
    }
    h.pending = null;
    return error ? refused(error) : withState(counts());
  }

  const NATIVE = {
    beginCurveEdit: () => (begin(), null),
    endCurveEdit: end,
    getCurveHistory: counts,
    undoCurveEdit() {
      const h = store.history;
      if (h.cursor === 0) return { ...counts(), applied: null };
      const shot = h.steps[--h.cursor].before;
      apply(shot);
      return { ...counts(), applied: shown(shot) };
    },
    redoCurveEdit() {
      const h = store.history;
      if (h.cursor === h.steps.length) return { ...counts(), applied: null };
      const shot = h.steps[h.cursor++].after;
      apply(shot);
      return { ...counts(), applied: shown(shot) };
    },
    copyCurve() {
      const { curve, custom } = patternOf(edited());
      const shown =
        curve === curveRelay().choices.length - 1 && custom ? custom : { nodes: store.shapes[curve]?.nodes ?? [], interp: "smooth" };
      store.clipboard = JSON.stringify({ interp: shown.interp, nodes: shown.nodes });
      return { ok: true, text: store.clipboard };
    },
    pasteCurve(params) {
      const record = curveRecord(typeof params[0] === "string" ? params[0] : store.clipboard);
      if (!record) return { ok: false, error: "The clipboard holds no velmora curve" };
      begin();
      apply({ pattern: edited(), curve: curveRelay().choices.length - 1, custom: record });
      return { ok: true, custom: record, ...end() };
    },
    exportShapes(params) {
      store.exported.push(copyOf(params[0]));
      return { ok: true, file: "/home/user/velmora shapes.json" };
    },
    importShapes() {
      if (store.importFile === undefined) return { ok: false, cancelled: true };
      const list = Array.isArray(store.importFile) ? store.importFile.map((r) => curveRecord(JSON.stringify(r))) : null;
      if (!list || !list.length || list.includes(null)) return { ok: false, error: "This file is not a velmora shape library" };
      const library = Array.isArray(store.userShapes) ? [...store.userShapes] : [];
      let added = 0;
      for (const shape of list) {
        if (library.some((s) => sameShape(s, shape))) continue;
        library.push(shape);
        added++;
      }
      store.userShapes = library;
      return { ok: true, shapes: library, added };
    },
    getEditorPrefs: () => store.prefs,
    setEditorPrefs(params) {
      store.prefs = copyOf(params[0]) ?? {};
      return null;
    },
    getShapes: () => store.shapes,
    getCustomCurve: () => patternOf(edited()).custom,
    setCustomCurve(params) {
      // The processor keeps its previous curve for fewer than two nodes.
      if (params.length >= 2 && Array.isArray(params[0]) && params[0].length >= 2)
        setPattern(edited(), { custom: { nodes: params[0], interp: params[1]?.interp === "step" ? "step" : "smooth" } });
      return null;
    },
    setEditedPattern(params) {
      const index = params[0];
      store.editedPattern = Number.isInteger(index) && index >= 0 && index < 12 ? index : null;
      return snapshot();
    },
    getPatterns: () => ({
      active: store.active,
      edited: edited(),
      followsActive: store.editedPattern === null,
      patterns: Array.from({ length: 12 }, (_, k) => copyOf(patternOf(k))),
    }),
    setPatternCurve(params) {
      const [k, choice] = params;
      if (!Number.isInteger(k) || k < 0 || k > 11 || !Number.isFinite(choice))
        return { ok: false, error: "There is no such pattern or curve" };
      setPattern(k, { curve: Math.max(0, Math.min(curveRelay().choices.length - 1, Math.trunc(choice))) });
      return { ok: true, pattern: snapshot(k) };
    },
    selectPattern: () => null,
    getZoom: () => ({ zoom: store.zoom, scale: store.scale }),
    setZoom(params) {
      if (typeof params[0] === "number") store.zoom = Number.isFinite(params[0]) ? Math.min(2, Math.max(1, params[0])) : 1;
      return { zoom: store.zoom, scale: store.scale };
    },
    getPresetState: presetState,
    listPresets: () => ({
      factory: programs.map((p) => p.name),
      user: [...presets.files]
        .map(([file, p]) => ({ name: p.damaged ? file.replace(/\.json$/, "") : p.name, file, ...(p.damaged && { damaged: true }) }))
        .sort((a, b) => a.name.localeCompare(b.name, "en", { numeric: true, sensitivity: "base" })),
      folder: "/home/user/.config/velmora/presets",
      state: presetState(),
    }),
    loadPreset([kind, which]) {
      if (kind === "factory" && Number.isInteger(which) && which >= 0 && which < programs.length)
        return loadAsOneStep(() => loadProgram(which));
      if (kind !== "user" || typeof which !== "string") return refused("There is no such preset");
      return loadAsOneStep(() => {
        const preset = presets.files.get(which);
        if (!preset) return "This preset is not there any more";
        if (preset.damaged) return "This file is not a velmora preset";
        applySettings(copyOf(preset.settings));
        loadedAs({ name: preset.name, kind: "user", file: which });
      });
    },
    savePreset([given, replace]) {
      const name = typeof given === "string" ? cleanName(given) : "";
      if (!name) return refused("A preset needs a name");
      const existing = named(name);
      if (existing && replace !== true) return taken(existing);
      const file = existing ? existing[0] : freeFile(name);
      const settings = captureSettings();
      presets.files.set(file, { name, settings });
      presets.current = { name, kind: "user", file, digest: digestOf(settings) };
      return withState({ preset: { name, file } });
    },
    renamePreset([file, given]) {
      if (typeof file !== "string" || typeof given !== "string") return refused("There is no such preset");
      const preset = presets.files.get(file);
      if (!preset) return refused("This preset is not there any more");
      if (preset.damaged) return refused("This file is not a velmora preset");
      const name = cleanName(given);
      if (!name) return refused("A preset needs a name");
      const existing = named(name, file);
      if (existing) return taken(existing);
      const target = freeFile(name, file);
      presets.files.delete(file);
      presets.files.set(target, { ...preset, name });
      for (const identity of [presets.current, presets.other?.identity])
        if (identity?.kind === "user" && identity.file === file) Object.assign(identity, { name, file: target });
      return withState({ preset: { name, file: target } });
    },
    deletePreset([file]) {
      if (typeof file !== "string" || !presets.files.delete(file))
        return refused(typeof file === "string" ? "This preset is not there any more" : "There is no such preset");
      return withState();
    },
    switchPresetSlot([slot]) {
      if (slot !== "A" && slot !== "B") return refused("There is no such slot");
      return loadAsOneStep(() => {
        if (slot === presets.slot) return;
        const outgoing = { identity: { ...presets.current }, settings: captureSettings() };
        if (presets.other) {
          applySettings(copyOf(presets.other.settings));
          presets.current = { ...presets.other.identity };
        }
        presets.other = outgoing;
        presets.slot = slot;
      });
    },
    copyPresetSlot() {
      presets.other = { identity: { ...presets.current }, settings: captureSettings() };
      return withState();
    },
    // The window's size as the editor sets it, within its limits; the page's own viewport
    // stays as the test made it.
    resizeWindow(params) {
      const [w, h] = params;
      const side = (v, lo, hi) => Math.max(lo, Math.min(hi, Math.round(v)));
      if (Number.isFinite(w) && Number.isFinite(h)) store.windowSize = { width: side(w, 520, 1600), height: side(h, 252, 780) };
      return { ...(store.windowSize ?? { width: 960, height: 464 }) };
    },
    getUserShapes: () => (Array.isArray(store.userShapes) ? store.userShapes : []),
    setUserShapes(params) {
      if (params.length >= 1) store.userShapes = params[0];
      return null;
    },
  };
  const functionNames = new Set([...answers.keys(), ...(store ? Object.keys(NATIVE) : [])]);

  const complete = (resultId, result) => send("__juce__complete", { promiseId: resultId, result });

  // The editor's timer sends frames from the start; the page listens for them from its first
  // native call on. A frame without members stands for the first of them: the page shows its
  // box once it has one, and draws nothing from it.
  let listening = false;

  function receive(message) {
    const { eventId, payload } = JSON.parse(message);
    log.push({ eventId, payload });

    if (eventId === "__juce__invoke") {
      calls.push(payload);
      if (!listening) {
        listening = true;
        setTimeout(() => send("liveState", {}), 0);
      }
      const answer = answers.get(payload.name);
      if (answer) {
        if ("result" in answer) complete(payload.resultId, answer.result);
      } else if (store && NATIVE[payload.name]) {
        complete(payload.resultId, NATIVE[payload.name](payload.params));
      }
      return;
    }

    const relay = byEventId.get(eventId);
    if (!relay) return;
    if (payload.eventType === "requestInitialUpdate") {
      reportProperties(relay);
      reportValue(relay);
    } else if (payload.eventType === "valueChanged") {
      if (KINDS[relay.kind].take(relay, payload.value)) reportValue(relay);
    }
  }

  const namesOf = (kind) => [...byName.entries()].filter(([, r]) => r.kind === kind).map(([n]) => n);

  window.__JUCE__ = {
    postMessage: receive,
    initialisationData: {
      __juce__platform: [platform],
      __juce__functions: [...functionNames],
      __juce__registeredGlobalEventIds: ["__juce__invoke", ...byEventId.keys()],
      __juce__sliders: namesOf("slider"),
      __juce__toggles: namesOf("toggle"),
      __juce__comboBoxes: namesOf("comboBox"),
    },
    backend,
  };

  // The tests' handle on the native side.
  window.__velmoraNative = {
    log,
    calls,
    // Host automation: the parameter moves and its relay reports the new value
    // (an index for a combo box, the scaled value for a slider, a boolean for a toggle).
    automate(name, value) {
      const relay = byName.get(name);
      if (relay.kind === "comboBox") relay.index = value;
      else relay.value = value;
      reportValue(relay);
    },
    setProperties(name, properties) {
      Object.assign(byName.get(name), properties);
      reportProperties(byName.get(name));
    },
    current(name) {
      const relay = byName.get(name);
      return relay.kind === "comboBox" ? relay.index : relay.value;
    },
    hold() {
      held ??= [];
    },
    release() {
      const queued = held ?? [];
      held = null;
      for (const [eventId, json] of queued) setTimeout(() => backend.emitByBackend(eventId, json), 0);
    },
    // Answers a call the table left open, e.g. to let an answer arrive late.
    complete,
    // An event from the native side, handled at once in a task of its own (as the native
    // side's evaluated scripts are), e.g. a "liveState" frame.
    emit(eventId, payload) {
      backend.emitByBackend(eventId, JSON.stringify(payload));
    },
    // Another pattern takes over: the custom curve the plug-in gives the page becomes its.
    playPatternCurve(record) {
      store.customCurve = record;
    },
    // The plug-in model's recorded custom curve and user shape file.
    stored: () =>
      store && {
        customCurve: store.customCurve,
        patterns: Array.from({ length: 12 }, (_, k) => copyOf(patternOf(k))),
        edited: store.editedPattern,
        userShapes: store.userShapes ?? null,
        clipboard: store.clipboard,
        exported: store.exported,
        prefs: store.prefs,
        zoom: store.zoom,
        windowSize: store.windowSize ?? null,
        history: counts(),
        presets: Object.fromEntries(presets.files),
        preset: presetState(),
      },
  };
}

// Installs the native side on a page before it loads. `relays` overrides fields of the
// default relays by name; `functions` maps native function names to { result } (answered)
// or {} (known to the page but never answered); `held` starts with every report held back
// until NativeSide.release(). `plugin` adds the plug-in's native functions acting like the
// processor: { customCurve (the recorded record, default none), userShapes (the file's
// content, default no file), shapes (default STOCK_SHAPES), clipboard (its text, default
// empty), importFile (what the file chooser reads: a list of shapes or anything else; default
// a cancelled chooser), prefs (the editor's remembered settings), active (the pattern that
// plays, default 0), patterns (the other patterns' records by index, {curve, custom}; default
// a copy of the first curve), edited (the pattern the page left open, default none), zoom (the
// user's stored zoom, default 1), scale (the window's device pixels per pixel, default 1),
// presets (the user's preset files: [{name, file (default name.json), values (the relays' values
// that differ from their defaults), patterns (twelve {curve, custom}; default every pattern the
// values' curve), damaged (a file that is no preset)}]), preset (the preset the settings came
// from, unchanged: {name, kind, file}; default the first program, as a fresh instance) }.
export async function installBackend(page, { relays = {}, functions = {}, platform = "linux", held = false, plugin } = {}) {
  const merged = {};
  for (const [name, relay] of Object.entries(VELMORA_RELAYS)) merged[name] = { ...relay, ...relays[name] };
  const model = plugin && { shapes: STOCK_SHAPES, ...plugin };
  const defaults = Object.fromEntries(Object.entries(VELMORA_RELAYS).map(([name, r]) => [name, r.kind === "comboBox" ? r.index : r.value]));
  const script = await page.addInitScript(installNativeSide, {
    relays: merged, functions, platform, held, plugin: model, programs: FACTORY_PROGRAMS, defaults,
  });
  return new NativeSide(page, script);
}

// Node-side access to the injected native side.
export class NativeSide {
  constructor(page, script) {
    this.page = page;
    this.script = script;
  }

  // Documents the page loads from now on no longer get this native side; the one loaded keeps it.
  async uninstall() {
    await this.script.dispose();
  }

  // Events the page sent on one relay or event id, in order.
  async sent(eventId) {
    return this.page.evaluate(
      (id) => window.__velmoraNative.log.filter((e) => e.eventId === id).map((e) => e.payload),
      eventId
    );
  }

  // The value events the page sent to a relay, e.g. valueRequests("comboBox", "rate").
  async valueRequests(kind, name) {
    const events = await this.sent(`__juce__${kind}${name}`);
    return events.filter((e) => e.eventType === "valueChanged").map((e) => e.value);
  }

  async calls(name) {
    return this.page.evaluate((n) => window.__velmoraNative.calls.filter((c) => c.name === n), name);
  }

  async automate(name, value) {
    await this.page.evaluate(([n, v]) => window.__velmoraNative.automate(n, v), [name, value]);
  }

  async setProperties(name, properties) {
    await this.page.evaluate(([n, p]) => window.__velmoraNative.setProperties(n, p), [name, properties]);
  }

  async current(name) {
    return this.page.evaluate((n) => window.__velmoraNative.current(n), name);
  }

  async hold() {
    await this.page.evaluate(() => window.__velmoraNative.hold());
  }

  async release() {
    await this.page.evaluate(() => window.__velmoraNative.release());
  }

  async complete(resultId, result) {
    await this.page.evaluate(([id, r]) => window.__velmoraNative.complete(id, r), [resultId, result]);
  }

  async emit(eventId, payload) {
    await this.page.evaluate(([id, p]) => window.__velmoraNative.emit(id, p), [eventId, payload]);
  }

  async playPatternCurve(record) {
    await this.page.evaluate((r) => window.__velmoraNative.playPatternCurve(r), record);
  }

  // { customCurve, patterns, edited, userShapes, clipboard, exported, prefs, zoom, history,
  // presets (the preset files by file name), preset (the preset state) } as the plug-in model
  // holds them now.
  async stored() {
    return this.page.evaluate(() => window.__velmoraNative.stored());
  }

  // The curve the processor plays now: the stock shape of the curve choice, or the recorded
  // custom curve (the first stock shape while none is recorded).
  async activeTable() {
    const [index, stored] = await Promise.all([this.current("curve"), this.stored()]);
    const custom = stored?.customCurve;
    if (index < STOCK_NODES.length || !custom) return curveTable(STOCK_NODES[index] ?? STOCK_NODES[0], false);
    return curveTable(custom.nodes.map((n) => (Array.isArray(n) ? n : [n.x, n.y])), custom.interp === "step");
  }

  // Sends one "liveState" frame with the members the page draws from (the tempo 120 bpm), the
  // curve sampled from the active table unless given; `frame` overrides any member (undefined
  // leaves it out).
  async live(frame = {}) {
    const curve = "curve" in frame ? frame.curve : sampleTable(await this.activeTable(), 160, true);
    const full = { phase: 0, gain: 1, curve, wlo: musicBins(0.7), whi: musicBins(0.35), sc: false, barQuarters: 4, bpm: 120, ...frame };
    for (const key of Object.keys(full)) if (full[key] === undefined) delete full[key];
    await this.emit("liveState", full);
  }
}

// 128 waveform bins that look like a beat: a peak on each quarter that decays, with a little
// texture, at most `level`.
export function musicBins(level, count = 128) {
  return Array.from({ length: count }, (_, i) => {
    const inBeat = (i % (count / 4)) / (count / 4);
    return Math.fround(level * (0.35 + 0.65 * Math.exp(-4 * inBeat)) * (0.9 + 0.1 * Math.sin(i * 1.7)));
  });
}

// A full "liveState" frame of a pumping mix through `table`: a bass and pad in the low band,
// ducked by the curve, and hats and air in the high band, which the band control keeps up.
export function musicFrame(table, { phase = 0, gain, sc = true, barQuarters = 4 } = {}) {
  const curve = sampleTable(table, 160, true);
  const level = (i) => table[Math.floor((i / 128) * TABLE_SIZE) & (TABLE_SIZE - 1)];
  const texture = (i, seed) => 0.5 + 0.5 * Math.sin(i * 12.9898 + seed * 78.233) * Math.sin(i * 4.1 + seed);
  const wlo = Array.from({ length: 128 }, (_, i) => Math.fround((0.62 + 0.22 * Math.sin((i / 128) * Math.PI * 6) + 0.12 * texture(i, 1)) * level(i)));
  const whi = Array.from({ length: 128 }, (_, i) => Math.fround(0.2 + 0.26 * Math.exp(-((i % 16) / 16) * 5) + 0.1 * texture(i, 2)));
  const at = Math.floor(phase * (TABLE_SIZE - 1)) & (TABLE_SIZE - 1);
  return { phase, gain: gain ?? table[at], curve, wlo, whi, sc, barQuarters };
}
