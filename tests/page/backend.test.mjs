// The test backend against the framework's own front-end library, as the page uses it: if
// these fail, the page tests would be testing the page against the wrong protocol.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, startSession } from "./support/browser.mjs";

let session;
before(async () => (session = await startSession()));
after(async () => session?.close());

// Runs `fn` in the page with the library module the page itself imported.
const withLibrary = (page, fn, arg) =>
  page.evaluate(
    async ([source, a]) => {
      const library = await import("/js/juce/index.js");
      return new Function("library", "arg", `return (${source})(library, arg);`)(library, a);
    },
    [fn.toString(), arg]
  );

describe("test backend", () => {
  it("reports each relay's properties and value the way the framework's attachments do", () =>
    session.with(
      { backend: { relays: { nudge: { value: 0.25 }, dynamic: { value: true }, curve: { index: 6 } } } },
      async ({ page }) => {
        const read = () =>
          withLibrary(page, (lib) => ({
            nudge: [lib.getSliderState("nudge").getNormalisedValue(), lib.getSliderState("nudge").properties.start],
            dynamic: lib.getToggleState("dynamic").getValue(),
            curve: [lib.getComboBoxState("curve").getChoiceIndex(), lib.getComboBoxState("curve").properties.choices.at(-1)],
          }));
        await eventually(read, { nudge: [0.75, -0.5], dynamic: true, curve: [6, "Custom"] });
      }
    ));

  it("takes values the page sets and reports them back", () =>
    session.with({ backend: {} }, async ({ page, native }) => {
      await eventually(() => withLibrary(page, (lib) => lib.getComboBoxState("curve").properties.choices.length), 7);
      await withLibrary(page, (lib) => {
        lib.getSliderState("swing").setNormalisedValue(0.4);
        lib.getToggleState("dynamic").setValue(true);
        lib.getComboBoxState("curve").setChoiceIndex(3);
      });
      assert.deepEqual(
        [await native.current("swing"), await native.current("dynamic"), await native.current("curve")],
        [0.4, true, 3]
      );
      // a report arrives on the state's value event
      const reported = await withLibrary(
        page,
        (lib) =>
          new Promise((resolve) => {
            lib.getComboBoxState("curve").valueChangedEvent.addListener(() => resolve(lib.getComboBoxState("curve").getChoiceIndex()));
            lib.getComboBoxState("curve").setChoiceIndex(5);
          })
      );
      assert.equal(reported, 5);
    }));

  it("completes native calls from its table and leaves the others open until told", () =>
    session.with(
      { backend: { functions: { getShapes: { result: [{ pts: [1, 0, 1], nodes: [[0, 1], [1, 1]] }] }, getUserShapes: {} } } },
      async ({ page, native }) => {
        await withLibrary(page, (lib) => {
          window.answers = [];
          lib.getNativeFunction("getShapes")().then((r) => window.answers.push(["getShapes", r]));
          lib.getNativeFunction("getUserShapes")().then((r) => window.answers.push(["getUserShapes", r]));
          lib.getNativeFunction("getShapes")("extra", 2).then((r) => window.answers.push(["again", r.length]));
        });
        const answers = () => page.evaluate(() => window.answers);
        await eventually(answers, [["getShapes", [{ pts: [1, 0, 1], nodes: [[0, 1], [1, 1]] }]], ["again", 1]]);
        assert.deepEqual((await native.calls("getShapes")).map((c) => c.params), [[], ["extra", 2]]);
        const [open] = await native.calls("getUserShapes");
        await native.complete(open.resultId, []);
        await eventually(async () => (await answers()).at(-1), ["getUserShapes", []]);
      }
    ));
});
