// The first picture: the box stays hidden (index.html) until the page holds the plug-in's
// state, then shows at once, so that no placeholder is ever seen. The scale is set before
// anything is asked, and the relays report before the native functions answer, as the page
// asks for them in that order.

// A page that never hears back still shows its controls after this long.
const GIVE_UP_MS = 3000;

// Shows the box once every one of `pending` (promises: the first answers and the first live
// frame) has settled. Without the plug-in's bridge (a placeholder one, with no native
// functions) nothing will answer, and the static picture shows at once.
export function revealWhenReady(pending) {
  const reveal = () => document.documentElement.classList.add("shown");
  if (!(window.__JUCE__?.initialisationData?.__juce__functions?.length > 0)) return reveal();
  Promise.race([Promise.allSettled(pending), new Promise((done) => setTimeout(done, GIVE_UP_MS))]).then(reveal);
}
