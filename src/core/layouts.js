// The NACHA record model for the page, served from the core module: the nine
// layouts, RECORD_NAMES and the operations on them.
import { core, withText } from './wasm-loader.js';

export const RECORD_LENGTH = core.RECORD_LENGTH;
export const BLOCKING_FACTOR = core.BLOCKING_FACTOR;

const layouts = {};
for (const { name, fields } of core.layoutsTable()) layouts[name] = Object.freeze(fields.map(Object.freeze));

// Fields that the CTX entry shares with the standard entry are the same objects.
const byColumns = new Map(layouts.ENTRY_DETAIL.map((f) => [`${f.key}:${f.start}:${f.end}`, f]));
layouts.ENTRY_DETAIL_CTX = Object.freeze(
  layouts.ENTRY_DETAIL_CTX.map((f) => byColumns.get(`${f.key}:${f.start}:${f.end}`) ?? f),
);

export const FILE_HEADER = layouts.FILE_HEADER;
export const BATCH_HEADER = layouts.BATCH_HEADER;
export const ENTRY_DETAIL = layouts.ENTRY_DETAIL;
export const ENTRY_DETAIL_CTX = layouts.ENTRY_DETAIL_CTX;
export const ADDENDA_05 = layouts.ADDENDA_05;
export const ADDENDA_RETURN = layouts.ADDENDA_RETURN;
export const ADDENDA_GENERIC = layouts.ADDENDA_GENERIC;
export const BATCH_CONTROL = layouts.BATCH_CONTROL;
export const FILE_CONTROL = layouts.FILE_CONTROL;

export const RECORD_NAMES = Object.freeze(core.recordNamesTable());

const nameOf = new Map(Object.entries(layouts).map(([name, layout]) => [layout, name]));

// The layout describing one record, or null.
export function layoutForLine(line, secCode) {
  const hasSec = secCode !== undefined && secCode !== null;
  const name = withText(line, (p, n) =>
    withText(hasSec ? secCode : '', (sp, sn) => core.layoutNameForLine(p, n, sp, sn, hasSec)),
  );
  return name ? layouts[name] : null;
}

// Each field's untrimmed columns of `line` by key, in layout order.
export function extract(line, layout) {
  const name = nameOf.get(layout);
  const values = name ? withText(line, (p, n) => core.extractFields(p, n, name)) : [];
  const out = {};
  layout.forEach((f, i) => {
    out[f.key] = values[i] ?? '';
  });
  return out;
}

// The first field of `layout` whose key equals `key`, or null.
export function fieldDef(layout, key) {
  return layout.find((f) => f.key === key) ?? null;
}
