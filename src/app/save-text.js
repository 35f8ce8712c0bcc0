// The page's one road for saving a text, `saveText`: inside the desktop shell
// the native save dialog and `save_text_file`, elsewhere a browser download.
//
// `contents` is a string, or the parts of a text too large to hold as one
// string: an iterable or async iterable of strings or of Uint8Arrays of UTF-8,
// taken one at a time after the dialog has given a path. A Uint8Array part is
// read as soon as it is taken, before the next part is asked for (it may be a
// view of memory that the next part reuses). Parts go to the shell as they
// come, as bytes where its save writer takes bytes (its chunked save writes a
// private temporary file that replaces the target only at the end). In a
// browser that offers its own save dialog and a writable stream to the chosen
// file (the File System Access API of Chromium), the parts go to that stream
// as they come; elsewhere, for a download, each becomes a Blob of its own,
// which the browser holds outside the page's memory, and the download is the
// Blob of them all.
import { toast } from './dom.js';

export const DOWNLOAD_RELEASE_MS = 1000;

// What the toast of a failed export starts with; the failure's text follows.
export const EXPORT_FAILED = 'Export failed: ';

// The shell bridge when it offers both the save dialog and command calls.
function nativeBridge() {
  const bridge = window.__QUILLMERE__;
  if (bridge && typeof bridge.invoke === 'function' && typeof bridge.dialog?.save === 'function') return bridge;
  return null;
}

const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

// The browser keeps Blobs in its own memory up to a limit and moves older
// ones to disk as fast as it can; a Blob made while that memory is full comes
// out broken (it cannot be read). So each part's Blob is read back (one byte)
// once made, and a broken one is made again after a pause, the pauses
// growing: the parts go no faster than the browser can keep them. The page
// makes the next part while the browser takes the one before, so each part's
// bytes are kept (in one of two buffers, used in turn) until its Blob holds.
const RETRY_STEP_MS = 25;
const RETRY_LONGEST_MS = 1000;
const RETRY_GIVE_UP_MS = 60000;
const NO_ROOM = 'the browser has no room left to hold the download.';

const pause = (ms) => new Promise((ok) => { setTimeout(ok, ms); });

// A part's Blob, being taken by the browser; `held()` gives it once it holds.
function partBlob(part) {
  let blob = new Blob([part]);
  let reading = blob.slice(0, 1).arrayBuffer();
  return {
    async held() {
      for (let wait = RETRY_STEP_MS, waited = 0; ; wait = Math.min(wait + RETRY_STEP_MS, RETRY_LONGEST_MS)) {
        try {
          await reading;
          return blob;
        } catch {
          if (waited >= RETRY_GIVE_UP_MS) throw new Error(NO_ROOM);
          await pause(wait);
          waited += wait;
          blob = new Blob([part]);
          reading = blob.slice(0, 1).arrayBuffer();
        }
      }
    },
  };
}

// The bytes of a part copied into buffer `i` (grown when too small).
function keep(buffers, i, part) {
  if (!buffers[i] || buffers[i].length < part.length) buffers[i] = new Uint8Array(Math.ceil(part.length * 1.25));
  buffers[i].set(part);
  return buffers[i].subarray(0, part.length);
}

async function toBlob(contents) {
  if (typeof contents === 'string') return new Blob([contents], { type: 'text/plain' });
  const blobs = [];
  const buffers = [null, null];
  let turn = 0;
  let taking = null;  // the part before, while the browser takes it
  for await (const part of contents) {
    const kept = typeof part === 'string' ? part : keep(buffers, turn++ % 2, part);
    if (taking) blobs.push(await taking.held());
    taking = partBlob(kept);
  }
  if (taking) blobs.push(await taking.held());
  return new Blob(blobs, { type: 'text/plain' });
}

async function download(fileName, contents) {
  const url = URL.createObjectURL(await toBlob(contents));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_RELEASE_MS);
}

// Sends each part of `contents` with `send(taken)` (a promise) as it is made,
// where `taken` is a text part as it is, or what `take(bytes)` gives for a
// part of bytes: the next part is made while the one before is on its way
// (one at a time in flight, so at most two parts are held).
async function sendParts(contents, send, take) {
  let sending = null;
  for await (const part of contents) {
    const taken = typeof part === 'string' ? part : take(part);
    if (sending) await sending;
    sending = send(taken);
    sending.catch(() => {});  // awaited above or below; a failure meanwhile is not lost
  }
  if (sending) await sending;
}

// A `take` for sendParts that copies a part's bytes (into one of two buffers,
// used in turn), as the next part may be made in the same memory; a buffer is
// used again only once its send is done.
function copying() {
  const buffers = [null, null];
  let turn = 0;
  return (part) => keep(buffers, turn++ % 2, part);
}

const asText = (part) => utf8.decode(part);
const asIs = (part) => part;

// The browser's own save dialog, where it offers one with a writable stream
// to the chosen file: the file's handle, or null when the user cancels.
async function pickTarget(defaultName, filterName, extension) {
  try {
    return await window.showSaveFilePicker({
      suggestedName: defaultName,
      types: [{ description: filterName, accept: { 'text/plain': [`.${extension}`] } }],
    });
  } catch (err) {
    if (err?.name === 'AbortError') return null;
    throw err;
  }
}

// The browser's writable stream takes each write in a round trip of its own:
// parts are joined into writes of about this many bytes (two such buffers are
// held). Writes of 1 to 128 MiB cost the browser about the same processor time
// a byte (bench/browser-writable.mjs); larger ones only hold more memory.
const WRITE_BYTES = 16 << 20;

// The parts of `contents` joined into pieces of up to `size` bytes (a larger
// part goes alone); a text part goes alone, after the bytes before it. Each
// piece is a view of one of two buffers, used in turn: a piece stays as it is
// until the piece after it has been taken and the next is asked for.
async function* batched(contents, size) {
  const buffers = [new Uint8Array(size), null];
  let turn = 0;
  let used = 0;
  const piece = () => {
    const view = buffers[turn].subarray(0, used);
    turn ^= 1;
    used = 0;
    return view;
  };
  for await (const part of contents) {
    if (typeof part === 'string' || (used && used + part.length > size)) {
      if (used) yield piece();
    }
    if (typeof part === 'string') {
      yield part;
      continue;
    }
    if (!buffers[turn] || buffers[turn].length < part.length) buffers[turn] = new Uint8Array(Math.max(size, part.length));
    buffers[turn].set(part, used);
    used += part.length;
  }
  if (used) yield piece();
}

// Writes `contents` to the picked file through the browser's writable stream,
// which writes it in place of the file when closed; a failure leaves the file
// as it was. The pieces are batched's own buffers, each left alone until the
// write after it has begun, so they go as they are, without a copy.
async function writePicked(handle, contents) {
  const writable = await handle.createWritable({ keepExistingData: false });
  try {
    if (typeof contents === 'string') await writable.write(contents);
    else await sendParts(batched(contents, WRITE_BYTES), (piece) => writable.write(piece), asIs);
    await writable.close();
  } catch (err) {
    await writable.abort().catch(() => {});
    throw err;
  }
}

// Saves through the browser's save dialog where it offers one: true when
// saved or cancelled, false when the page may not show it (a save that did
// not come straight from the user's click), for a download to take its place.
async function saveThroughPicker(defaultName, contents, filterName, extension) {
  if (typeof window.showSaveFilePicker !== 'function') return false;
  let handle;
  try {
    handle = await pickTarget(defaultName, filterName, extension);
  } catch (err) {
    if (err?.name === 'SecurityError') return false;
    throw err;
  }
  if (!handle) return true;
  await writePicked(handle, contents);
  toast(`Saved ${handle.name}`);
  return true;
}

// Writes the parts through the bridge's chunked save; a failure drops the save.
async function saveParts(bridge, path, parts) {
  if (typeof bridge.beginSave !== 'function') {
    let whole = '';
    for await (const part of parts) whole += typeof part === 'string' ? part : utf8.decode(part);
    await bridge.invoke('save_text_file', { path, contents: whole });
    return;
  }
  const writer = await bridge.beginSave(path);
  try {
    await sendParts(parts, (part) => writer.append(part), writer.takesBytes ? copying() : asText);
  } catch (err) {
    await writer.abort().catch(() => {});
    throw err;
  }
  await writer.finish();
}

// Saves `contents` under a name the user picks (native, or the browser's save
// dialog), or downloads it. Resolves when written, cancelled or the download
// started; rejects with the dialog's or the command's failure, or with the
// failure of making a part or of writing it.
export async function saveText(defaultName, contents, filterName, extension) {
  const bridge = nativeBridge();
  if (!bridge) {
    if (!(await saveThroughPicker(defaultName, contents, filterName, extension))) await download(defaultName, contents);
    return;
  }
  const path = await bridge.dialog.save({
    defaultPath: defaultName,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  if (!path) return;
  if (typeof contents === 'string') await bridge.invoke('save_text_file', { path, contents });
  else await saveParts(bridge, path, contents);
  toast(`Saved ${path}`);
}
