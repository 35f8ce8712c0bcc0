/*
 * The file-dialog service's page interface: adds `dialog.open` and `dialog.save`
 * to window.__QUILLMERE__ (see bridge.js for the whole shape).
 */
(() => {
  'use strict';
  const bridge = window.__QUILLMERE__;
  if (!bridge || bridge.dialog) return;

  const options = (o) => (o && typeof o === 'object' ? o : {});
  const dialog = Object.freeze({
    open: (o) => bridge.invoke('dialog|open', options(o)),
    save: (o) => bridge.invoke('dialog|save', options(o)),
  });
  Object.defineProperty(bridge, 'dialog', { value: dialog, enumerable: true });
  Object.freeze(bridge);
})();
