// The page's one road for saving a text, `saveText`: inside the desktop shell
// the native save dialog and `save_text_file`, elsewhere a browser download.
//
// Large outputs: the caller builds its text once and hands that one string on.
// The download road turns it into a Blob, the one further copy, and nothing
// else keeps a reference to either beyond the save.
import { toast } from './dom.js';

export const DOWNLOAD_RELEASE_MS = 1000;

// The shell bridge when it offers both the save dialog and command calls.
function nativeBridge() {
  const bridge = window.__QUILLMERE__;
  if (bridge && typeof bridge.invoke === 'function' && typeof bridge.dialog?.save === 'function') return bridge;
  return null;
}

function download(fileName, contents) {
  const url = URL.createObjectURL(new Blob([contents], { type: 'text/plain' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_RELEASE_MS);
}

// Saves `contents` under a name the user picks (native), or downloads it.
// Resolves when written, cancelled or the download started; rejects with the
// dialog's or the command's failure.
export async function saveText(defaultName, contents, filterName, extension) {
  const bridge = nativeBridge();
  if (!bridge) {
    download(defaultName, contents);
    return;
  }
  const path = await bridge.dialog.save({
    defaultPath: defaultName,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  if (!path) return;
  await bridge.invoke('save_text_file', { path, contents });
  toast(`Saved ${path}`);
}
