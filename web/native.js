// The plug-in's native functions, called by name. Each call answers with a promise; the page
// never awaits one before going on, and a failed call changes nothing on the page.
import { getNativeFunction } from "./js/juce/index.js";

export const callNative = (name, ...args) => getNativeFunction(name)(...args);
