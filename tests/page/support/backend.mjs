// A stand-in for the plug-in's native side of the web view, injected before the page loads.
//
// It defines window.__JUCE__ the way the native web view does (postMessage, the initialisation
// data, the low-level backend with emitByBackend) and behaves like the editor's relays with
// their parameter attachments: it answers "requestInitialUpdate" with the properties and then
// the value, takes values the page sends and reports them back, and completes native function
// calls from a table. Everything the page sends is recorded, so tests can assert what it asked
// for. The page's code cannot tell it from the plug-in.

// The editor's nine relays, with the parameters' names, indices and defaults.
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
};

// Runs inside the page, before any of its scripts; it must stay self-contained.
function installNativeSide({ relays, functions, platform, held: startHeld }) {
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

  const complete = (resultId, result) => send("__juce__complete", { promiseId: resultId, result });

  function receive(message) {
    const { eventId, payload } = JSON.parse(message);
    log.push({ eventId, payload });

    if (eventId === "__juce__invoke") {
      calls.push(payload);
      const answer = answers.get(payload.name);
      if (answer && "result" in answer) complete(payload.resultId, answer.result);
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
      __juce__functions: [...answers.keys()],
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
  };
}

// Installs the native side on a page before it loads. `relays` overrides fields of the
// default relays by name; `functions` maps native function names to { result } (answered)
// or {} (known to the page but never answered); `held` starts with every report held back
// until NativeSide.release().
export async function installBackend(page, { relays = {}, functions = {}, platform = "linux", held = false } = {}) {
  const merged = {};
  for (const [name, relay] of Object.entries(VELMORA_RELAYS)) merged[name] = { ...relay, ...relays[name] };
  await page.addInitScript(installNativeSide, { relays: merged, functions, platform, held });
  return new NativeSide(page);
}

// Node-side access to the injected native side.
export class NativeSide {
  constructor(page) {
    this.page = page;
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
}
