// A file read into the core's buffer (FileBytes of wasm-loader.js) before it
// is analysed: what kind of file it is and its text, both told by the core
// (core/include/quillmere/file_kind.hpp), so that the page neither classifies
// nor decodes a file itself.
import { invoke, valueOf } from './wasm-loader.js';

// 'pain001' for a pain.001 XML document (a name ending in ".xml", or a text
// that begins with "<?xml" or the word "<Document"), else 'ach'. The core
// reads the head of `bytes` (FileBytes) where it lies; the buffer stays.
export function fileKind(name, bytes) {
  return valueOf(invoke('fileKind', { name, bytes: bytes.handle }));
}

// The text of the file in `bytes` (FileBytes): UTF-16 after a UTF-16
// byte-order mark, else lenient UTF-8, a byte-order mark dropped. The core
// takes the buffer over.
export function fileText(bytes) {
  return valueOf(invoke('fileText', { bytes: bytes.take() }));
}
