// The page's one road for saving a text, `saveText`: inside the desktop shell
// the native save dialog and `save_text_file`, elsewhere a browser download.
//
// `contents` is a string, or the parts of a text too large to hold as one
// string: an iterable or async iterable of strings or of Uint8Arrays of UTF-8,
// taken one at a time after the dialog has given a path. A Uint8Array part is
// read as soon as it is taken, before the next part is asked for (it may be a
// view of memory that the next part reuses). Parts go to the shell as they
// come (its chunked save writes a private temporary file that replaces the
// target only at the end); for a download each becomes a Blob of its own,
// which holds it outside the page's memory, and the download is the Blob of
// them all.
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

async function toBlob(contents) {
  if (typeof contents === 'string') return new Blob([contents], { type: 'text/plain' });
  const blobs = [];
  for await (const part of contents) blobs.push(new Blob([part]));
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
    for await (const part of parts) await writer.append(typeof part === 'string' ? part : utf8.decode(part));
  } catch (err) {
    await writer.abort().catch(() => {});
    throw err;
  }
  await writer.finish();
}

// Saves `contents` under a name the user picks (native), or downloads it.
// Resolves when written, cancelled or the download started; rejects with the
// dialog's or the command's failure, or with the failure of making a part.
export async function saveText(defaultName, contents, filterName, extension) {
  const bridge = nativeBridge();
  if (!bridge) {
    await download(defaultName, contents);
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
