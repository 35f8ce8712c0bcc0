/*
 * The shell bridge, injected by the desktop shell at document start into the top
 * frame of every page of the window "main" (together with bridge-dialog.js, which
 * runs right after this script). In an ordinary browser none of it exists, and the
 * page falls back to downloads and the browser's file chooser.
 *
 *   window.__QUILLMERE__ = {
 *     invoke(cmd: string, args?: object): Promise<any>
 *         Calls a native command. Resolves with its value, rejects with its message
 *         text (a string). The program's commands:
 *           invoke("read_text_file", { path })           -> Promise<string>
 *           invoke("save_text_file", { path, contents }) -> Promise<null>
 *         The shell's own services are addressed as "<service>|<command>" (the
 *         dialog methods below use "dialog|open" and "dialog|save"); a service
 *         command outside the window's permissions, such as "dialog|message", is
 *         refused, and any other unknown name rejects with
 *         "Command <cmd> not found".
 *     dialog: {
 *       open({ filters?: [{ name: string, extensions: string[] }],
 *              multiple?: boolean, defaultPath?: string, title?: string })
 *           -> Promise<string | string[] | null>
 *              the chosen path (an array of paths when `multiple` is true), or
 *              null when the user cancels.
 *       save({ defaultPath?: string, filters?: [{ name, extensions }],
 *              title?: string })
 *           -> Promise<string | null>
 *              the chosen path, or null when the user cancels. `defaultPath` is a
 *              file name, or a path whose folder the dialog opens in.
 *     }
 *   }
 *
 * Extensions are given without a dot ("ach", "quillset") and match in any case.
 * Both properties are read-only.
 */
(() => {
  'use strict';
  if (window.__QUILLMERE__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmere;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);

  // Every call is one JSON text; every answer is {"ok": value} or {"err": text}.
  function invoke(cmd, args) {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message !== undefined ? e.message : e));
    }
    return post(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
        return answer.ok;
      },
      (e) => {
        throw String(e && e.message !== undefined ? e.message : e);
      });
  }

  Object.defineProperty(window, '__QUILLMERE__', {
    value: Object.defineProperty({}, 'invoke', { value: invoke, enumerable: true }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
