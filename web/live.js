// The live picture the editor sends 30 times a second: the waveform, the curve that plays,
// the playhead, the sidechain dot, the LED, the detector's meter, the pattern strip and the
// tempo.
import { getComboBoxState } from "./js/juce/index.js";
import { byId, sameValues, setAttr, setStyle } from "./dom.js";
import { X, clamp, f1, spread, yAt } from "./geometry.js";
import { choicesOf } from "./relays.js";

// The waveform's bars stand about this centre line, each side at most this high.
const WAVE_CY = 158;
const WAVE_H = 104;

// The waveform: the low and the high band's peaks over one cycle.
function createWave() {
  const waveGroup = byId("wave");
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
  // What the paths were last drawn from: the same bins at the same gain draw the same paths,
  // which a still picture is spared building again.
  let drawn = null;
  return function drawWave(wlo, whi) {
    if (!waveGroup || !wlo.length) return;
    const N = wlo.length;
    let peak = 0;
    for (let i = 0; i < N; i++) peak = Math.max(peak, Number(wlo[i]) || 0, Number(whi?.[i]) || 0);
    const target = peak > 0.001 ? clamp(0.82 / peak, 0.25, 3.2) : waveScale;
    waveScale += (target - waveScale) * 0.08;
    if (drawn && drawn.scale === waveScale && sameValues(drawn.wlo, wlo) && sameValues(drawn.whi, whi)) return;
    drawn = { scale: waveScale, wlo: [...wlo], whi: Array.isArray(whi) ? [...whi] : whi };
    wavePaths ??= makeWavePaths();
    setAttr(wavePaths[0], "d", barPath(whi, N));
    setAttr(wavePaths[1], "d", barPath(wlo, N));
  };
}

// The detector's meter: level and threshold in dB from -60 to 0, a flash for each trigger.
// Only AUDIO mode listens, so the level rests dimmed in the other modes.
function createDetector() {
  const trigger = getComboBoxState("trigger");
  const meter = byId("detMeter");
  const flash = byId("detFlash");
  const dbPosition = (v) => clamp((20 * Math.log10(Math.max(Number(v) || 0, 1e-6)) + 60) / 60);
  let flashTimer = null;
  return function showDetector(s) {
    if (!meter) return;
    meter.classList.toggle("quiet", choicesOf(trigger)[trigger.getChoiceIndex()] !== "AUDIO");
    if (Number.isFinite(s.det)) setStyle(byId("detFill"), "width", `${f1(dbPosition(s.det) * 100)}%`);
    if (Number.isFinite(s.thr)) setStyle(byId("detLine"), "left", `${f1(dbPosition(s.thr) * 100)}%`);
    if (flash && s.trig > 0) {
      flash.classList.add("fired");
      clearTimeout(flashTimer);
      flashTimer = setTimeout(() => flash.classList.remove("fired"), 90);
    }
  };
}

// Listens for the live state. `updateLed` takes the duck's depth; `strip` is the pattern strip;
// `timing` takes the tempo and `scale`, the display's scale, follows the host's bar.
// Returns firstFrame, a promise kept once the first frame is drawn.
export function bindLive({ editing, view, updateLed, strip, timing, scale }) {
  const playhead = byId("playhead");
  const playDot = byId("playDot");
  const scDot = byId("scDot");
  const drawWave = createWave();
  const showDetector = createDetector();

  // The dot shows the level of the sample at or before the phase.
  function movePlayhead(phase, levels) {
    const x = X(phase);
    setAttr(playhead, "x1", x);
    setAttr(playhead, "x2", x);
    if (!playDot || !Array.isArray(levels) || !levels.length) return;
    const idx = Math.min(levels.length - 1, Math.floor(clamp(phase) * (levels.length - 1)));
    setAttr(playDot, "cx", x);
    setAttr(playDot, "cy", yAt(levels[idx]));
  }

  // Every member is checked before use: a frame may lack any of them.
  function onLiveState(s) {
    if (!s || typeof s !== "object") return;
    if (Number.isFinite(s.barQuarters) && s.barQuarters > 0) editing.setBarQuarters(s.barQuarters);
    timing.setBpm(s.bpm);
    scale.refresh();
    if (Number.isInteger(s.pattern) && s.pattern >= 0 && s.pattern < 12) editing.setPlaying(s.pattern);
    scDot?.classList.toggle("lit", s.sc === true);
    if (Array.isArray(s.wlo)) drawWave(s.wlo, s.whi);
    if (Array.isArray(s.curve)) {
      // A gate shows the page's own towers; a smooth curve the processor's samples, unless it
      // is an opened pattern's, drawn from the nodes when they change.
      if (editing.isStep()) view.drawStep();
      else if (!editing.elsewhere()) view.drawLevels(s.curve);
    }
    if (typeof s.phase === "number") movePlayhead(s.phase, s.curve);
    updateLed(typeof s.gain === "number" ? 1 - s.gain : 0);
    view.drawHandles();
    showDetector(s);
    strip.live(s);
  }

  let firstDrawn;
  const firstFrame = new Promise((done) => (firstDrawn = done));
  window.__JUCE__.backend.addEventListener("liveState", (s) => {
    onLiveState(s);
    firstDrawn();
  });
  // The editor sends no frames while its window is hidden or minimised, and tells the page,
  // which then holds its animations; back in view, a whole frame follows at once.
  window.__JUCE__.backend.addEventListener("windowShown", (shown) =>
    document.documentElement.classList.toggle("paused", shown === false)
  );
  return { firstFrame };
}
