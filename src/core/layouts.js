// The NACHA record model for the page, served from the core module: the ten
// layouts, RECORD_NAMES and the operations on them.
import { invoke, valueOf } from './wasm-loader.js';

const model = valueOf(invoke('layoutsTable'));

export const RECORD_LENGTH = model.recordLength;
export const BLOCKING_FACTOR = model.blockingFactor;

// The layouts in the core's order: a layout crosses to the core as its index here.
const table = model.layouts;
const layouts = {};
for (const { name, fields } of table) layouts[name] = Object.freeze(fields.map(Object.freeze));

// Fields that the CTX and IAT entries share with the standard entry are the same objects.
const byColumns = new Map(layouts.ENTRY_DETAIL.map((f) => [`${f.key}:${f.start}:${f.end}`, f]));
for (const name of ['ENTRY_DETAIL_CTX', 'ENTRY_DETAIL_IAT']) {
  layouts[name] = Object.freeze(layouts[name].map((f) => byColumns.get(`${f.key}:${f.start}:${f.end}`) ?? f));
}

export const FILE_HEADER = layouts.FILE_HEADER;
export const BATCH_HEADER = layouts.BATCH_HEADER;
export const ENTRY_DETAIL = layouts.ENTRY_DETAIL;
export const ENTRY_DETAIL_CTX = layouts.ENTRY_DETAIL_CTX;
export const ENTRY_DETAIL_IAT = layouts.ENTRY_DETAIL_IAT;
export const ADDENDA_05 = layouts.ADDENDA_05;
export const ADDENDA_RETURN = layouts.ADDENDA_RETURN;
export const ADDENDA_GENERIC = layouts.ADDENDA_GENERIC;
export const BATCH_CONTROL = layouts.BATCH_CONTROL;
export const FILE_CONTROL = layouts.FILE_CONTROL;

export const RECORD_NAMES = Object.freeze(valueOf(invoke('recordNamesTable')));

const ordered = table.map(({ name }) => layouts[name]);
const indexOf = new Map(ordered.map((layout, i) => [layout, i]));

// The core's index of `layout` (one of the layouts above, or its name), or -1.
export function layoutIndex(layout) {
  return indexOf.get(typeof layout === 'string' ? layouts[layout] : layout) ?? -1;
}

// The layout describing one record, or null.
export function layoutForLine(line, secCode) {
  const hasSec = secCode !== undefined && secCode !== null;
  const index = valueOf(invoke('layoutIndexForLine', { line: String(line ?? ''), sec: hasSec ? String(secCode) : undefined }));
  return index === null ? null : ordered[index];
}

// Each field's untrimmed columns of `line` by key, in layout order.
export function extract(line, layout) {
  const index = layoutIndex(layout);
  // The record goes as a text sent (it may be a whole file that has no line breaks).
  const values = index >= 0 ? valueOf(invoke('extractFields', { layout: index }, { texts: [line] })) : [];
  const out = {};
  layout.forEach((f, i) => {
    out[f.key] = values[i] ?? '';
  });
  return out;
}

// Whether `line` holds nothing but "9" characters (at least one): padding, and
// never a File Control, for layoutForLine. The engine counts as padding only
// such records of exactly 94.
export function isNinesOnly(line) {
  return valueOf(invoke('isNinesOnly', {}, { texts: [line] }));
}

// The first field of `layout` whose key equals `key`, or null.
export function fieldDef(layout, key) {
  return layout.find((f) => f.key === key) ?? null;
}
