// Bringing files into the workspace: the load step (loadText), opening and
// dropping files, the samples, and the page address's query parameters.
import { pain001ToAch } from '../core/ach-tools.js';
import { ChangedText } from '../core/changed-text.js';
import { fileKind, fileText } from '../core/files.js';
import { FileBytes } from '../core/wasm-loader.js';
import { runBusy } from './busy.js';
import { askToConfirm } from './confirm.js';
import { $, errorText, fmtCount, toast } from './dom.js';
import { ask } from './navigation.js';
import { workspace } from './state/workspace.js';

export const MAX_FILE_BYTES = 200 * 1024 * 1024;

// The load step through which every part of the page shows a new ACH text (an
// opened, dropped or converted file, a sample, a generated file): the
// workspace analyses `content` (a ChangedText of src/core/changed-text.js: a
// text, a file's bytes, or a text the core holds) and makes it the loaded file under `name` with a new, empty undo
// history; the inspector comes into view and every screen showing the file
// redraws from the workspace. Returns the analysis; throws when the analysis
// fails, and then nothing changes. In-place changes, which keep the undo
// history, go through workspace.change.
export function loadText(name, content, options) {
  return workspace.load(name, content, options);
}

const utf8 = new TextDecoder('utf-8'); // lenient: drops one BOM, malformed bytes become U+FFFD

// The failure of a read that could not reach the end of the file `name`.
const readCutShort = (name) => new Error(`${name} could not be read to its end.`);

// A chosen file's text (a CSV list), decoded as Blob.text() decodes it
// (lenient UTF-8), from bytes checked to be the whole file: a read that came
// short would drop rows or cut a figure without a word, so it throws instead.
export async function readWholeText(file) {
  const bytes = await file.arrayBuffer();
  if (bytes.byteLength !== file.size) throw readCutShort(file.name);
  return utf8.decode(bytes);
}

// A file as it was read: its bytes, held in the core (FileBytes). Its kind is
// told and its text decoded there (files.js), and the analysis takes the bytes
// over where they are, a UTF-16 file's byte-order mark kept as U+FEFF for the
// analysis to report (banks reject such files): the page never holds the
// file's bytes or decodes its text. Whatever road the file took, release()
// then gives the bytes back.
class FileContent {
  constructor(bytes) {
    this.bytes = bytes;
  }

  // 'pain001' or 'ach', told from the name and the head of the bytes.
  kind(name) { return fileKind(name, this.bytes); }

  // The text, its byte-order mark dropped (for a conversion or a project file).
  text() { return fileText(this.bytes); }

  // What the workspace analyses: the bytes.
  forAnalysis() { return ChangedText.ofBytes(this.bytes); }

  release() { this.bytes.release(); }
}

const PIECE_BYTES = 1 << 20;
// A large file is read as up to RANGES ranges side by side, each of at least
// RANGE_BYTES: browsers deliver a file faster through a few streams than one.
const RANGES = 4;
const RANGE_BYTES = 16 << 20;

// Reads one stream of a file's bytes from byte `at` on, piece by piece,
// handing each piece and the place where it starts to `take`; gives the count
// of bytes read. Where the browser lets the page bring its own buffer (a byte
// stream), one buffer serves every piece, so that reading a large file makes
// no new memory for each piece, and `breathe` lets the page paint between
// pieces. A stream without (WebKit's) hands over its pieces back to back and
// lets a frame through now and then by itself: waiting there for a paint
// would only hold the reading up, as the frame comes late.
async function readStream(stream, at, take, breathe) {
  let reader;
  let buffer = null;
  try {
    reader = stream.getReader({ mode: 'byob' });
    buffer = new ArrayBuffer(PIECE_BYTES);
  } catch {
    reader = stream.getReader();
  }
  for (let read = 0; ;) {
    const { done, value } = await (buffer ? reader.read(new Uint8Array(buffer)) : reader.read());
    if (done) return read;
    take(at + read, value);
    read += value.length;
    if (buffer) {
      buffer = value.buffer;
      await breathe();
    }
  }
}

// Reads bytes [from, to) of `file`. A stream may end before the end of its
// range without an error (WebKit was seen ending one of four after a
// megabyte or so): the rest is read again from where it stopped. When that
// gives nothing, the file has changed or cannot be read, and the read fails:
// the page never takes part of a file for the whole of it.
async function readRange(file, from, to, take, breathe) {
  for (let at = from; at < to;) {
    const read = await readStream(file.slice(at, to).stream(), at, take, breathe);
    if (read === 0) throw readCutShort(file.name);
    at += read;
  }
}

// `size` bytes read straight into the buffer the core sized once for them
// (`read(bytes, advance)` writes them into `bytes`, a FileBytes, and counts
// each piece with `advance(count)`), while the busy sign shows how far the
// reading got. A read that fails releases the buffer. `step` needs
// progress(done, total) of a busy step.
async function intoFileBytes(size, step, read) {
  const bytes = new FileBytes(size);
  let done = 0;
  const advance = (count) => {
    done += count;
    step.progress(done, size);
  };
  try {
    await read(bytes, advance);
    return bytes.end(size);
  } catch (err) {
    bytes.release();
    throw err;
  }
}

// A file's bytes, read into the core (several ranges side by side for a
// large file), each piece written where it belongs. Never more than
// MAX_FILE_BYTES, even when the file grows while it is read; a file that
// cannot be read whole is not read at all. `step` needs progress(done, total)
// and breathe() of a busy step.
export function readBytes(file, step) {
  const size = Math.min(file.size, MAX_FILE_BYTES);
  const count = Math.max(1, Math.min(RANGES, Math.floor(size / RANGE_BYTES)));
  const span = Math.ceil(size / count);
  const ranges = Array.from({ length: count }, (_, i) => [i * span, Math.min(size, (i + 1) * span)]);
  return intoFileBytes(size, step, (bytes, advance) => {
    const take = (at, piece) => advance(bytes.writeAt(at, piece));
    return Promise.all(ranges.map(([from, to]) => readRange(file, from, to, take, step.breathe)));
  });
}

// The most bytes the window's reader writes at a time: the busy sign moves
// between pieces.
const OPENED_PIECE_BYTES = 16 << 20;

// The bytes of the file `name` that the shell opened (`opened`: its token and
// its size), written by the window's reader (`reader`) straight from the file
// into the core's buffer, piece by piece: the page copies none of them. Never
// more than the size the file had when it was opened; a file that ends sooner
// fails the read.
function readOpenedBytes(name, reader, opened, step) {
  const { token, size } = opened;
  return intoFileBytes(size, step, async (bytes, advance) => {
    for (let at = 0; at < size;) {
      const read = reader.read(token, at, bytes.room(at, OPENED_PIECE_BYTES));
      if (read === 0) throw readCutShort(name);
      advance(read);
      at += read;
      await step.breathe();
    }
  });
}

// Runs `load` (which analyses the text of `name`) under the busy sign; a
// failure of the analysis (such as the core running out of memory) is told in
// a toast and the loaded file stays.
async function checkText(name, step, load) {
  step.label(`Checking ${name}…`);
  step.progress(null);
  await step.paint();
  try {
    await load();
  } catch (err) {
    toast(`Could not check ${name}: ${errorText(err, 'the page ran out of memory for it.')}`);
  }
}

// Before a load replaces a file with changes (an undo history that is not
// empty), the user is asked, as leaving the page asks; true when it may go on.
export function mayReplaceChanges(newName) {
  if (!workspace.canUndo) return Promise.resolve(true);
  return askToConfirm(`${workspace.name} has changes. Opening ${newName} replaces it, `
    + 'and its changes can no longer be undone.', 'Discard changes and open');
}

const TOO_LARGE = 'File is larger than 200 MB, which is too big for an ACH file.';

// Whether opening `name` may go on: a project file does not replace the
// loaded file; any other asks first when the loaded file has changes.
const mayOpen = (name) => /\.quillset$/i.test(name) || mayReplaceChanges(name);

// Reads the file `name` under the busy sign (`read(step)` gives its bytes in
// the core), then routes and loads it.
function readAndRoute(name, read) {
  return runBusy(`Reading ${name}…`, async (step) => {
    let content;
    try {
      content = new FileContent(await read(step));
    } catch {
      toast(`Could not read ${name}.`);
      return;
    }
    try {
      await checkText(name, step, () => routeFile(name, content, step));
    } finally {
      content.release();
    }
  });
}

// Routes and loads one file that the user opened or dropped.
export async function readFile(file) {
  if (file.size > MAX_FILE_BYTES) {
    toast(TOO_LARGE);
    return;
  }
  if (!(await mayOpen(file.name))) return;
  await readAndRoute(file.name, (step) => readBytes(file, step));
}

// The files the open dialog offers: those the file input accepts.
const OPEN_EXTENSIONS = ['ach', 'txt', 'dat', 'nacha', 'xml', 'quillset'];

// In the desktop window: the shell's bridge, which offers the open dialog,
// and the window's reader of the files it opens; null elsewhere, and in a
// window without its reader.
function openingRoad() {
  const bridge = window.__QUILLMERE__;
  const reader = window.__QUILLMERE_FILES__;
  if (typeof bridge?.dialog?.open !== 'function' || typeof reader?.read !== 'function') return null;
  return { bridge, reader };
}

// Loads the file at `path`, chosen in the shell's open dialog: the shell opens
// it and the page reads it through the window's reader.
async function readChosenPath({ bridge, reader }, path) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  if (!(await mayOpen(name))) return;
  let opened;
  try {
    opened = await bridge.invoke('open_chosen_file', { path });
  } catch (err) {
    toast(`Could not read ${name}: ${errorText(err)}`);
    return;
  }
  // The file stays open only while it is read (also when the read never
  // starts, or fails before its first piece).
  try {
    if (!(opened.size <= MAX_FILE_BYTES)) {
      toast(TOO_LARGE);
      return;
    }
    await readAndRoute(name, (step) => readOpenedBytes(name, reader, opened, step));
  } finally {
    reader.close(opened.token);
  }
}

// Lets the user choose a file and loads it: in the desktop window through the
// native open dialog, its bytes read by the window's reader; elsewhere through
// the page's file input.
export async function chooseFileToOpen() {
  const road = openingRoad();
  if (!road) {
    $('fileInput').click();
    return;
  }
  let path;
  try {
    path = await road.bridge.dialog.open({ filters: [{ name: 'ACH files', extensions: OPEN_EXTENSIONS }] });
  } catch (err) {
    toast(`Could not open a file: ${errorText(err)}`);
    return;
  }
  if (path) await readChosenPath(road, path);
}

async function routeFile(name, content, step) {
  if (/\.quillset$/i.test(name)) {
    await ask('openProject', content.text());
    return;
  }
  if (content.kind(name) === 'pain001') {
    await importPain001(name, content.text(), step);
    return;
  }
  loadText(name, content.forAnalysis());
}

// How many of a conversion's messages its toast names; the rest are counted.
const SHOWN_MESSAGES = 5;

// `head`, then the first few of `messages` and the count of the rest of
// `total`, joined as the repair's list is: "head · first · …and 12 more".
function withMessages(head, messages, total) {
  const shown = messages.slice(0, SHOWN_MESSAGES);
  const rest = total - shown.length;
  return [head, ...shown, ...(rest > 0 ? [`…and ${fmtCount(rest)} more`] : [])].join(' · ');
}

// A pain.001 document becomes an ACH file under the name less ".xml" plus
// ".ach"; the busy sign names each of the two long steps before it starts.
// The conversion's errors and warnings (values it replaced, transactions it
// refused) stay on screen until dismissed, errors first.
async function importPain001(name, text, step) {
  step.label(`Converting ${name} from ISO 20022 pain.001 XML…`);
  await step.paint();
  const conv = pain001ToAch(text);
  if (!conv.file) {  // nothing loads: the errors say why
    const head = conv.errors[0] || 'Could not convert ISO 20022 pain.001 XML.';
    toast(withMessages(head, conv.errors.slice(1), conv.errorCount - 1), { keep: conv.errorCount > 1 });
    return;
  }
  const messages = [...conv.errors, ...conv.warnings];
  const total = conv.errorCount + conv.warningCount;
  const achName = `${name.replace(/\.xml$/i, '')}.ach`;
  step.label(`Checking ${achName}…`);
  await step.paint();
  loadText(achName, conv.file, { note: conversionNote(conv) });
  const head = conv.errorCount
    ? `Converted pain.001 XML with ${fmtCount(conv.errorCount)} error(s) — check routing/amounts`
    : `Converted ISO 20022 pain.001 XML (${conv.meta.entries} entry/entries)`;
  toast(withMessages(head, messages, total), { keep: total > 0 });
}

// What the inspector keeps saying about a conversion that left payments out:
// "3 of 5 payments converted" and the blocks refused, until another file loads.
function conversionNote(conv) {
  const { converted, entries } = conv.meta;
  if (!conv.errorCount || converted >= entries) return '';
  const first = conv.errors[0] ? ` ${conv.errors[0]}` : '';
  const more = conv.errorCount > 1 ? ` …and ${fmtCount(conv.errorCount - 1)} more.` : '';
  return `${fmtCount(converted)} of ${fmtCount(entries)} payments converted.${first}${more}`;
}

// Fetches one of the page's sample files and loads it.
export async function loadSample(name) {
  if (!(await mayReplaceChanges(name))) return false;
  const loaded = await runBusy(`Loading ${name}…`, async (step) => {
    let bytes;
    try {
      const res = await fetch(`samples/${encodeURIComponent(name)}`);
      if (!res.ok) throw new Error(String(res.status));
      bytes = new Uint8Array(await res.arrayBuffer());
    } catch {
      toast(`Could not load the sample ${name}.`);
      return false;
    }
    const before = workspace.analysis;
    await checkText(name, step, () => loadText(name, ChangedText.ofBytes(bytes)));
    return workspace.analysis !== before;
  });
  return loaded === true;
}

// Drag-and-drop over the whole window, on every screen.
export function installDragAndDrop() {
  let depth = 0;
  const overlay = $('dragOverlay');
  window.addEventListener('dragenter', (e) => {
    e.preventDefault();
    depth += 1;
    overlay.hidden = false;
  });
  window.addEventListener('dragleave', () => {
    depth -= 1;
    if (depth <= 0) {
      depth = 0;
      overlay.hidden = true;
    }
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    overlay.hidden = true;
    const file = e.dataTransfer?.files?.[0];
    if (file) readFile(file);
  });
}

// The two Open buttons, the file chooser and every element with data-sample.
export function wireLoading() {
  const input = $('fileInput');
  for (const id of ['openBtn', 'openBtn2']) $(id).addEventListener('click', chooseFileToOpen);
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) readFile(file);
  });
  for (const el of document.querySelectorAll('[data-sample]')) {
    el.addEventListener('click', () => loadSample(el.dataset.sample));
  }
}

// The query parameters sample, tab and line, honoured once at the end of start-up.
export async function honourQuery() {
  const q = new URLSearchParams(location.search);
  const sample = q.get('sample');
  if (!sample) return;
  if (!(await loadSample(sample))) return;
  const tab = q.get('tab');
  if (tab) ask('switchTab', tab);
  const line = q.get('line');
  if (line) {
    const n = Number(line);
    if (Number.isInteger(n) && n >= 1 && n <= workspace.analysis.lineCount) ask('goToLine', n);
  }
}
