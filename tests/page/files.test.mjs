// A file read into the core's buffer before it is analysed (src/core/files.js):
// its kind and its text come from the core, in every encoding a file may come
// in; a UTF-16 file reaches the analysis as its bytes, its mark kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyzeAch, analyzeAchBytes } from '../../src/core/ach.js';
import { fileKind, fileText } from '../../src/core/files.js';
import { FileBytes } from '../../src/core/wasm-loader.js';

// The text's UTF-16 code units after the byte-order mark FF FE (little endian), or FE FF.
const units = (text) => new Uint8Array(Uint16Array.from({ length: text.length }, (_, i) => text.charCodeAt(i)).buffer);
const utf16le = (text) => new Uint8Array([0xff, 0xfe, ...units(text)]);
const utf16be = (text) => utf16le(text).map((b, i, all) => all[i ^ 1]);
const utf8 = (text) => new TextEncoder().encode(text);

test('the kind: the name, else the start of the text after white space, the buffer left in place', () => {
  const blank = ' '.repeat(5000);
  const cases = [
    ['pay.XML', utf8('anything'), 'pain001'],
    ['pay.txt', utf8('  \n<?xml version="1.0"?>'), 'pain001'],
    ['a.ach', utf8('<Document xmlns="x">'), 'pain001'],
    ['a.ach', utf8('<document>'), 'pain001'],
    ['a.ach', utf8('<Documents>'), 'ach'],
    ['a.ach', utf8('<Document_x>'), 'ach'],
    ['a.ach', utf8('<Document'), 'pain001'],
    ['a.ach', utf8('101 094101'), 'ach'],
    ['a.ach', utf8('\ufeff\u00a0<?xml?>'), 'pain001'],
    ['a.ach', utf16le('\r\n<Document>'), 'pain001'],
    ['a.ach', utf16be('<?xml?>'), 'pain001'],
    ['a.ach', utf16le('101 094101'), 'ach'],
    ['a.ach', utf8(`${blank}<?xml?>`), 'pain001'],
    ['a.ach', utf8(`${'x'.repeat(5000)}<?xml?>`), 'ach'],
  ];
  for (const [name, bytes, kind] of cases) {
    const file = FileBytes.of(bytes);
    assert.equal(fileKind(name, file), kind, `${name} ${new TextDecoder().decode(bytes.slice(0, 30))}`);
    assert.deepEqual([...file.view()], [...bytes], 'the buffer stays as it was');
    file.release();
  }
});

test('the text: UTF-16 either way or lenient UTF-8, the mark dropped; the buffer taken over', () => {
  for (const [bytes, text] of [
    [utf8('abc'), 'abc'], [utf8('\ufeffabc'), 'abc'], [utf16le('Zo\u00eb \ud83d\ude00'), 'Zo\u00eb \ud83d\ude00'],
    [utf16be('Zo\u00eb'), 'Zo\u00eb'], [new Uint8Array([0x63, 0xc3, 0xa9, 0xff]), 'c\u00e9\ufffd'], [new Uint8Array(), ''],
  ]) {
    const file = FileBytes.of(bytes);
    assert.equal(fileText(file), text);
    assert.equal(file.handle, 0, 'the core took the buffer');
  }
});

test('a UTF-16 file analyses from its bytes as its text with the mark kept, for the analysis to report', () => {
  const record = `101 091000019 0910000192612011200A094101DEST BANK              ORIGIN CO              `;
  for (const encode of [utf16le, utf16be]) {
    const fromBytes = analyzeAchBytes(FileBytes.of(encode(record)));
    const fromText = analyzeAch(`\ufeff${record}`);
    assert.equal(fromBytes.text(), `\ufeff${record}`);
    assert.deepEqual(fromBytes.issues.map((i) => i.code), fromText.issues.map((i) => i.code));
    assert.ok(fromBytes.issues.some((i) => i.code === 'BOM'));
  }
});
