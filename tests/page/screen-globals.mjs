// What a screen module needs from the browser when it is imported in node:
// busy.js puts its click guard on `window` at import. Imported before the
// screen modules, so that a pure function of a screen can be tested here.
globalThis.window ??= new EventTarget();
