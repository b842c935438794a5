// The controls past the first picture, as markup. The window opens on the page's first
// picture; everything past it is added here, beside the panel it belongs to. The tools wait
// dimmed where they cover nothing of that picture and brighten under the pointer or the
// keyboard (see the style sheet's "reveal"); the rest shows only while in use.

// One slider row of the second face.
const sliderRow = (name, tag, tip) => `
      <div class="xrow">
        <span class="xtag pane">${tag}</span>
        <div class="xtrack" id="${name}Track" title="${tip}">
          <div class="xfill" id="${name}Fill"></div>
          <div class="xhandle" id="${name}Handle"></div>
        </div>
      </div>`;

const EXTRA_LEFT = `
<button class="gbtn pane flip reveal" id="moreBtn" type="button" aria-expanded="false" aria-controls="moreFace"
        title="more controls: depth, smoothing and lookahead, the trigger, how patterns take over, and time">
  <svg class="more-icon" viewBox="0 0 16 16"><path d="M2.5 4.5h11M2.5 11.5h11"/><circle cx="10" cy="4.5" r="1.9" fill="#fff"/><circle cx="6" cy="11.5" r="1.9" fill="#fff"/></svg>
</button>
<div class="face2" id="moreFace" aria-hidden="true">
  <div class="xseg pane" id="faceTabs" role="tablist">
    <div class="xopt on" data-tab="gain" role="tab" aria-selected="true" title="depth, smoothing and lookahead">GAIN</div>
    <div class="xopt" data-tab="trigger" role="tab" aria-selected="false" title="what starts the duck in MIDI and AUDIO mode">TRIGGER</div>
    <div class="xopt" data-tab="pattern" role="tab" aria-selected="false" title="how the twelve patterns take over from each other">PATTERN</div>
    <div class="xopt" data-tab="time" role="tab" aria-selected="false" title="the cycle in Hz, and what a trigger does to a cycle">TIME</div>
  </div>
  <div class="xpage" data-page="gain">
    <div class="xsliders">${[
      sliderRow("depth", "DEPTH", "depth: how far the duck reaches down the curve"),
      sliderRow("smooth", "SMOOTH", "smooth: how softly the gain follows the curve, from sharp to a 22 ms glide"),
      sliderRow("lookahead", "LOOKAHEAD", "lookahead: delays the audio up to 12 ms so the duck lands before the hit (reported to the host as latency)"),
    ].join("")}
    </div>
  </div>
  <div class="xpage" data-page="trigger" hidden>
    <div class="xsliders">
      <div class="xrow">
        <span class="xtag pane">INPUT</span>
        <div class="xline">
          <div class="meter" id="detMeter" title="what the detector hears (AUDIO mode) and the line it must cross to trigger">
            <div class="mfill" id="detFill"></div>
            <div class="mline" id="detLine"></div>
          </div>
          <span class="mflash" id="detFlash" title="flashes at each trigger, and at each triggering note in MIDI mode"></span>
        </div>
      </div>${[
        sliderRow("sensitivity", "SENSITIVITY", "sensitivity: how soft a hit may be and still trigger (AUDIO mode)"),
        sliderRow("holdoff", "HOLD-OFF", "hold-off: how long after a trigger the detector waits before it can fire again"),
      ].join("")}
      <div class="xrow">
        <span class="xtag pane">FOCUS</span>
        <div class="xline">
          <div class="xseg pane" id="focusSeg" title="what the detector listens to: the whole band, the lows (a kick) or the highs (a snare, hats)">
            <div class="xopt" data-focus="Full">FULL</div>
            <div class="xopt" data-focus="Lows">LOWS</div>
            <div class="xopt" data-focus="Highs">HIGHS</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">LISTEN</span>
        <div class="xline">
          <button class="gbtn" id="listenBtn" type="button" aria-pressed="false"
                  title="listen: hear what the detector hears instead of the processed sound, to tune the focus by ear">OFF</button>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">NOTES</span>
        <div class="xline">
          <span class="notebox" id="notelowBox" title="the lowest note that triggers (MIDI mode); drag or use the arrow keys"></span>
          <span class="notedash">to</span>
          <span class="notebox" id="notehighBox" title="the highest note that triggers (MIDI mode); drag or use the arrow keys"></span>
        </div>
      </div>
    </div>
  </div>
  <div class="xpage" data-page="pattern" hidden>
    <div class="xsliders">
      <div class="xrow">
        <span class="xtag pane">SWITCH</span>
        <div class="xline">
          <div class="xseg pane" id="pswitchSeg" title="when a newly chosen pattern takes over: at the next cycle, the next bar or at once">
            <div class="xopt" data-pswitch="Cycle">CYCLE</div>
            <div class="xopt" data-pswitch="Bar">BAR</div>
            <div class="xopt" data-pswitch="Now">NOW</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">OCTAVE</span>
        <div class="xline">
          <span class="notebox" id="poctaveBox" title="the MIDI octave whose twelve notes choose the patterns (C plays pattern 1), or off; drag or use the arrow keys"></span>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">NOTES</span>
        <div class="xline">
          <div class="xseg pane" id="pnotesSeg" title="in MIDI mode, whether a note of the pattern octave also starts the duck">
            <div class="xopt" data-pnotes="Select + Trigger">SELECT + TRIGGER</div>
            <div class="xopt" data-pnotes="Select Only">SELECT</div>
          </div>
        </div>
      </div>
    </div>
  </div>
  <div class="xpage" data-page="time" hidden>
    <div class="xsliders">
      <div class="xrow">
        <span class="xtag pane">MODE</span>
        <div class="xline">
          <div class="xseg pane" id="ratemodeSeg" title="sync: the cycle follows the host's tempo; Hz: it runs freely at its own speed, whether or not the host plays. Switching keeps the speed">
            <div class="xopt" data-ratemode="Sync">SYNC</div>
            <div class="xopt" data-ratemode="Hz">HZ</div>
          </div>
        </div>
      </div>${sliderRow("ratehz", "SPEED", "speed: the cycles a second in Hz mode, 0.05 to 100 (moving it switches to Hz)")}
      <div class="xrow">
        <span class="xtag pane">AFTER</span>
        <div class="xline">
          <div class="xseg pane" id="aftertriggerSeg" title="after a trigger (MIDI and AUDIO mode): play the cycle once, or keep cycling until the next trigger">
            <div class="xopt" data-aftertrigger="One-shot">ONE-SHOT</div>
            <div class="xopt" data-aftertrigger="Loop">LOOP</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">RETRIGGER</span>
        <div class="xline">
          <div class="xseg pane" id="retriggerSeg" title="a trigger while a cycle runs (MIDI and AUDIO mode): start the cycle again, or ignore it until the cycle ends">
            <div class="xopt" data-retrigger="Restart">RESTART</div>
            <div class="xopt" data-retrigger="Ignore">IGNORE</div>
          </div>
        </div>
      </div>
      <div class="xrow">
        <span class="xtag pane">LONG GATE</span>
        <div class="xline">
          <div class="xseg pane" id="gatefitSeg" title="a gate drawn over one bar, put on a cycle of more bars: repeat it bar by bar, or stretch it over them">
            <div class="xopt" data-gatefit="repeat">REPEAT</div>
            <div class="xopt" data-gatefit="stretch">STRETCH</div>
          </div>
        </div>
      </div>
    </div>
  </div>
</div>`;

// Under the rate control, the rest of its range: notes down to 1/128, cycles of bars and a
// free speed in Hz. The button waits dimmed in the margin under the control and names a
// cycle the five options do not show.
const RATE_RANGE = `
<div class="rangewrap reveal" id="rangeWrap">
  <button class="gbtn rangebtn" id="rangeBtn" type="button" aria-haspopup="menu" aria-expanded="false" aria-controls="rangeMenu"
          title="the whole range of the cycle: notes from 1/128, cycles of 2 to 8 bars, and free in Hz (the arrow keys on the rate step through it)">
    <span id="rangeText"></span><svg viewBox="0 0 10 6" aria-hidden="true"><path d="M1.5 1.5l3.5 3 3.5-3"/></svg>
  </button>
  <div class="menu pane" id="rangeMenu" role="menu" aria-label="cycle">
    <span class="menulabel">notes</span>
    <div class="rangerow">${["1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1"]
      .map((l) => `<button type="button" role="menuitemradio" aria-checked="false" data-range="${l}" title="a cycle of a ${l} note">${l}</button>`)
      .join("")}</div>
    <span class="menulabel">bars</span>
    <div class="rangerow">${[2, 4, 8]
      .map((n) => `<button type="button" role="menuitemradio" aria-checked="false" data-range="${n} Bars" title="a cycle of ${n} bars: a curve or a gate spans them all">${n} bars</button>`)
      .join("")}</div>
    <span class="menulabel">free</span>
    <div class="rangerow"><button type="button" role="menuitemradio" aria-checked="false" data-range="Hz"
         title="free in Hz, at the speed the cycle has now (set the speed on the TIME page)">Hz<span id="rangeHz"></span></button></div>
  </div>
</div>`;

// The twelve patterns along the top edge of the display, above its drawing, each with a small
// picture of its curve: the one playing lit, the one the editor shows ringed, one just chosen
// waiting for its switch point pulsing.
const PATTERN_STRIP = `
<div class="strip pane reveal" id="patternStrip" role="radiogroup" aria-label="patterns"
     title="patterns: click one to play it and edit it (it takes over at the switch point set on the PATTERN page); Shift+click one to edit it while another plays">${Array.from(
       { length: 12 },
       (_, k) =>
         `<span class="pcell" data-p="${k}" role="radio" aria-checked="${k === 0}" aria-label="pattern ${k + 1}" ` +
         `title="pattern ${k + 1}: click to play it, Shift+click (or Shift+Enter) to edit it while another plays">` +
         `<svg viewBox="0 0 42 30" aria-hidden="true"><path/></svg>${k + 1}</span>`
     ).join("")}</div>`;

// The display's scale, under the drawing's floor and beside its right edge: the beats of the
// cycle and the gain the levels give. A dragged node's place and level show over it.
const DISPLAY_SCALE = `
<div class="scale" id="displayScale" aria-hidden="true"></div>
<div class="nodetip pane" id="nodeTip" role="status" aria-live="polite"></div>`;

// The window's menu, in the box's top right margin: the zoom.
const WINDOW_MENU = `
<div class="winmenu reveal" id="windowMenu">
  <button class="gbtn winbtn" id="winBtn" type="button" aria-haspopup="menu" aria-expanded="false" aria-controls="winMenu"
          aria-label="window menu" title="window: zoom in and out (Ctrl + and Ctrl \u2212)">&hellip;</button>
  <div class="menu pane" id="winMenu" role="menu" aria-labelledby="zoomLabel">
    <span class="menulabel" id="zoomLabel">zoom 100 %</span>
    <button type="button" role="menuitem" id="zoomIn" data-zoom="1" title="make the window and everything in it larger">zoom in<kbd>Ctrl +</kbd></button>
    <button type="button" role="menuitem" id="zoomOut" data-zoom="-1" title="make the window and everything in it smaller" disabled>zoom out<kbd>Ctrl &minus;</kbd></button>
    <button type="button" role="menuitem" id="zoomReset" data-zoom="0" title="back to the design's size" disabled>actual size<kbd>Ctrl 0</kbd></button>
  </div>
</div>`;

// Over the display while a pattern other than the one playing is open for editing; a click
// goes back to editing the one that plays.
const EDIT_HINT = `
<button class="edithint pane" id="editHint" type="button" hidden
        title="back to editing the pattern that plays (Escape, or click the playing pattern)">
  <span id="editHintText"></span>
  <svg viewBox="0 0 16 16" aria-hidden="true"><path d="M5.5 3.5l-3 3 3 3"/><path d="M2.8 6.5H10a3.5 3.5 0 0 1 0 7H7"/></svg>
</button>`;

const EXTRA_TOOLS = `
<div class="tools pane reveal" id="curveTools">
  <button class="gbtn" id="undoBtn" type="button" title="undo the last curve edit (Ctrl+Z)" aria-label="undo" disabled>
    <svg viewBox="0 0 16 16"><path d="M5.5 3.5l-3 3 3 3"/><path d="M2.8 6.5H10a3.5 3.5 0 0 1 0 7H7"/></svg>
  </button>
  <button class="gbtn" id="redoBtn" type="button" title="redo (Ctrl+Shift+Z or Ctrl+Y)" aria-label="redo" disabled>
    <svg viewBox="0 0 16 16"><path d="M10.5 3.5l3 3-3 3"/><path d="M13.2 6.5H6a3.5 3.5 0 0 0 0 7h3"/></svg>
  </button>
  <span class="sep"></span>
  <button class="gbtn" id="snapBtn" type="button" aria-pressed="false" aria-label="snap to grid"
          title="snap nodes to the grid and to 5 % levels (hold Ctrl or Alt to invert)">
    <svg viewBox="0 0 16 16"><path d="M2.5 2.5h11v11h-11zM6.2 2.5v11M9.8 2.5v11M2.5 6.2h11M2.5 9.8h11"/></svg>
  </button>
  <button class="gbtn" id="gridBtn" type="button" aria-label="grid" title="snapping grid: a quarter of the cycle; click for finer">1/4</button>
  <span class="sep"></span>
  <button class="gbtn" id="copyBtn" type="button" title="copy the curve (Ctrl+C)" aria-label="copy the curve">
    <svg viewBox="0 0 16 16"><rect x="5.5" y="5.5" width="8" height="8" rx="2"/><path d="M10.5 5.5V4A1.5 1.5 0 0 0 9 2.5H4A1.5 1.5 0 0 0 2.5 4v5A1.5 1.5 0 0 0 4 10.5h1.5"/></svg>
  </button>
  <button class="gbtn" id="pasteBtn" type="button" title="paste a copied curve (Ctrl+V)" aria-label="paste a curve">
    <svg viewBox="0 0 16 16"><rect x="3" y="3.5" width="10" height="10.5" rx="2"/><path d="M6 3.5V2.5h4v1M5.5 8h5M5.5 11h3"/></svg>
  </button>
  <span class="sep"></span>
  <button class="gbtn" id="filesBtn" type="button" aria-haspopup="menu" aria-expanded="false" aria-controls="filesMenu"
          title="shape files: export or import saved shapes" aria-label="shape files">
    <svg viewBox="0 0 16 16"><path d="M2 5a1.5 1.5 0 0 1 1.5-1.5h3L8 5h4.5A1.5 1.5 0 0 1 14 6.5v5a1.5 1.5 0 0 1-1.5 1.5h-9A1.5 1.5 0 0 1 2 11.5z"/></svg>
  </button>
  <div class="menu pane" id="filesMenu" role="menu">
    <button type="button" role="menuitem" data-file="exportAll" title="write every saved shape to a file">export all saved shapes&hellip;</button>
    <button type="button" role="menuitem" data-file="exportOne" title="write the curve shown to a file">export this curve&hellip;</button>
    <button type="button" role="menuitem" data-file="import" title="add the shapes of a file to your saved shapes">import shapes&hellip;</button>
  </div>
</div>`;

export function addExtras() {
  const place = (selector, html) => document.querySelector(selector)?.insertAdjacentHTML("beforeend", html);
  place(".left", EXTRA_LEFT);
  place(".userrow", EXTRA_TOOLS);
  place(".display", `<div class="toast pane" id="toast" role="status" aria-live="polite"></div>`);
  place(".display", PATTERN_STRIP);
  place(".display", EDIT_HINT);
  place(".display", DISPLAY_SCALE);
  // The window's menu is the window's, not the box's: it sits in the window's corner. Inside
  // the box, WebKitGTK drawing without a GPU spent about a third more on every playing frame.
  place("body", WINDOW_MENU);
  // Inside the rate's segment, which the header lays out as one of its four items.
  place("#rateSeg", RATE_RANGE);
}
