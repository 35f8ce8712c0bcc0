/*
 * The shell bridge, injected by the desktop shell at document start into the top
 * frame of every page of the window "main" (together with bridge-dialog.js, which
 * runs right after this script). In an ordinary browser none of it exists, and the
 * page falls back to downloads and the browser's file chooser.
 *
 *   window.__QUILLMERE__ = {
 *     invoke(cmd: string, args?: object): Promise<any>
 *         Calls a native command. Resolves with its value; rejects with an Error
 *         whose message is the command's message sentence. The program's
 *         commands:
 *           invoke("read_text_file", { path })           -> Promise<string>
 *           invoke("save_text_file", { path, contents }) -> Promise<null>
 *           invoke("open_chosen_file", { path })        -> Promise<{ token, size }>
 *         All three serve only paths that dialog.open or dialog.save returned
 *         during this run of the program. open_chosen_file opens the file and
 *         hands it to the window's reader in the web process (the program's
 *         web extension), which gives the page window.__QUILLMERE_FILES__:
 *           read(token, offset, into: Uint8Array) -> number   the bytes at
 *               offset written into the view `into` (of any buffer, such as
 *               the core's memory); 0 at the size the file had when opened;
 *               throws on failure
 *           close(token)                                     closes the file
 *         (a page that is left closes every file it had). A file's text crosses as a string of its
 *         own, in pieces, never inside a JSON text. The shell's own services are addressed as
 *         "<service>|<command>" (the dialog methods below use "dialog|open" and
 *         "dialog|save"); a service command outside the window's permissions,
 *         such as "dialog|message", is refused, and any other unknown name
 *         rejects with "Command <cmd> not found".
 *     beginSave(path: string): Promise<SaveWriter>
 *         Starts saving a text that is made piece by piece (an export too large
 *         to hold as one string). The pieces go to a private temporary file
 *         beside the target, which replaces the target only when the save
 *         finishes; the path is checked as save_text_file checks it.
 *           SaveWriter.append(text: string | Uint8Array) -> Promise<void>
 *               adds the next piece: a text, or UTF-8 bytes written as they
 *               are (read when the piece's turn comes: keep them unchanged
 *               until the call resolves); call it again only after it resolved
 *               (calls made sooner wait for the one before). A rejection ends
 *               the save and removes the temporary file, as does a piece
 *               of bytes that reaches the program shorter than it was sent.
 *           SaveWriter.takesBytes: true     append takes bytes
 *           SaveWriter.finish() -> Promise<null>   writes the target
 *           SaveWriter.abort()  -> Promise<null>   drops the save
 *     busy: boolean
 *         true while file work of the bridge is under way (read_text_file,
 *         save_text_file, an unfinished SaveWriter). Each change is announced
 *         before the work starts and after it ends by the window event
 *         "quillmere-busy", whose detail is { busy: boolean }.
 *     dialog: {
 *       open({ filters?: [{ name: string, extensions: string[] }],
 *              multiple?: boolean, defaultPath?: string, title?: string })
 *           -> Promise<string | string[] | null>
 *              the chosen path (an array of paths when `multiple` is true), or
 *              null when the user cancels. `defaultPath` is a folder to open
 *              in, or a file to open in its folder with the file selected.
 *       save({ defaultPath?: string, filters?: [{ name, extensions }],
 *              title?: string })
 *           -> Promise<string | null>
 *              the chosen path, or null when the user cancels. `defaultPath` is a
 *              file name, or a path whose folder the dialog opens in.
 *     }
 *   }
 *
 * Extensions are given without a dot ("ach", "quillset") and match in any case.
 * Every property is read-only.
 */
(() => {
  'use strict';
  if (window.__QUILLMERE__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmere;
  if (!channel) return;
  const postMessage = channel.postMessage.bind(channel);
  const has = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const asError = (e) => (e instanceof Error ? e : new Error(String(e && e.message !== undefined ? e.message : e)));

  // ---- busy state

  let running = 0;
  function setBusy(delta) {
    const before = running > 0;
    running += delta;
    if (before !== running > 0) {
      window.dispatchEvent(new CustomEvent('quillmere-busy', { detail: { busy: running > 0 } }));
    }
  }
  // Runs `start` (which gives a promise) marked busy from before it starts until it settles.
  function whileBusy(start) {
    setBusy(1);
    let p;
    try {
      p = Promise.resolve(start());
    } catch (e) {
      p = Promise.reject(e);
    }
    return p.finally(() => setBusy(-1));
  }

  // ---- calls and answers

  // A call is one JSON text, or {call: that text, text} when it carries a long
  // text, which so crosses as a string of its own rather than inside JSON.
  function post(cmd, args, text) {
    let call;
    try {
      call = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(asError(e));
    }
    return postMessage(text === undefined ? call : { call, text }).catch((e) => {
      throw asError(e);
    });
  }

  // The message channel carries no bytes (a typed array arrives as an object of
  // numbered members), so a call with bytes is a request of the page's own
  // origin: its body the bytes, its query the call's JSON text, its response
  // the answer's.
  async function postBytes(cmd, args, bytes) {
    const call = encodeURIComponent(JSON.stringify({ cmd: String(cmd), args }));
    try {
      return await (await fetch(`/.bridge/call?${call}`, { method: 'POST', body: bytes })).text();
    } catch (e) {
      throw asError(e);
    }
  }

  async function call(cmd, args, text) {
    return settle(await post(cmd, args, text));
  }

  // Every answer is the JSON text {"ok": value}, {"err": message} or {"body":
  // token}; a body (a file's text) is then fetched piece by piece, each piece an
  // object {text, last}.
  async function settle(answerText) {
    const answer = JSON.parse(answerText);
    if (has(answer, 'err')) throw new Error(answer.err);
    if (!has(answer, 'body')) return answer.ok;
    const pieces = [];
    for (;;) {
      const piece = await post('read_body', { token: answer.body });
      if (typeof piece === 'string') throw new Error(JSON.parse(piece).err);
      pieces.push(piece.text);
      if (piece.last) return pieces.length === 1 ? pieces[0] : pieces.join('');
    }
  }

  // ---- saving in pieces

  // Code units per call: at most 12 MiB of UTF-8.
  const SLICE_UNITS = 4 << 20;
  const isHighSurrogate = (c) => c >= 0xd800 && c <= 0xdbff;

  // A surrogate without its pair would cut the text short on its way to UTF-8:
  // it becomes U+FFFD, as a UTF-8 encoder writes it.
  const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
  const wellFormed = (s) => (typeof s.toWellFormed === 'function' ? s.toWellFormed() : s.replace(LONE_SURROGATE, '\ufffd'));

  async function sendText(token, text) {
    for (let i = 0; i < text.length;) {
      let end = Math.min(text.length, i + SLICE_UNITS);
      if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;  // a pair stays whole
      await call('append_save', { token }, wellFormed(text.slice(i, end)));
      i = end;
    }
  }

  // Bytes per call, as many as the UTF-8 of the longest slice of text.
  const SLICE_BYTES = 12 << 20;

  async function sendBytes(token, bytes) {
    for (let i = 0; i < bytes.byteLength; i += SLICE_BYTES) {
      const slice = bytes.subarray(i, i + SLICE_BYTES);
      await settle(await postBytes('append_save', { token, length: slice.byteLength }, slice));
    }
  }

  async function beginSave(path) {
    setBusy(1);
    let token;
    try {
      token = await call('begin_save', { path });
    } catch (e) {
      setBusy(-1);
      throw e;
    }
    let open = true;
    let held = '';  // a high surrogate at the end of a piece waits for its pair
    let queue = Promise.resolve();
    const end = () => {
      if (open) setBusy(-1);
      open = false;
    };
    const inTurn = (step) => {
      const p = queue.then(step);
      queue = p.catch(() => {});
      return p;
    };
    // Sends a piece: a text less a high surrogate at its end (held until the
    // next piece brings its pair), or bytes, after a surrogate still held.
    const sendPiece = async (piece) => {
      if (piece instanceof Uint8Array) {
        if (held) await sendText(token, held);
        held = '';
        await sendBytes(token, piece);
        return;
      }
      let text = held + String(piece);
      held = '';
      if (text.length && isHighSurrogate(text.charCodeAt(text.length - 1))) {
        held = text.slice(-1);
        text = text.slice(0, -1);
      }
      await sendText(token, text);
    };
    const append = (piece) => inTurn(async () => {
      try {
        await sendPiece(piece);
      } catch (e) {
        end();  // the shell has dropped the save
        throw e;
      }
    });
    const finish = () => inTurn(async () => {
      try {
        if (held) await sendText(token, held);
        return await call('finish_save', { token });
      } finally {
        end();
      }
    });
    const abort = () => inTurn(async () => {
      try {
        return await call('abort_save', { token });
      } finally {
        end();
      }
    });
    return Object.freeze({ append, finish, abort, takesBytes: true });
  }

  async function saveWhole(path, contents) {
    const writer = await beginSave(path);
    try {
      await writer.append(contents);
    } catch (e) {
      await writer.abort().catch(() => {});
      throw e;
    }
    return writer.finish();
  }

  // ---- invoke

  function invoke(cmd, args) {
    if (cmd === 'save_text_file' && has(args, 'path') && typeof args.path === 'string' &&
        typeof args.contents === 'string') {
      return whileBusy(() => saveWhole(args.path, args.contents));
    }
    if (cmd === 'read_text_file' || cmd === 'save_text_file') return whileBusy(() => call(cmd, args));
    return call(cmd, args);
  }

  const bridge = {};
  Object.defineProperty(bridge, 'invoke', { value: invoke, enumerable: true });
  Object.defineProperty(bridge, 'beginSave', { value: beginSave, enumerable: true });
  Object.defineProperty(bridge, 'busy', { get: () => running > 0, enumerable: true });
  Object.defineProperty(window, '__QUILLMERE__', {
    value: bridge,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
