// The import graph of the page's modules, shared by the import checks: every
// .js/.mjs file under a folder, and for each the relative modules it imports
// or re-exports statically.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';

// `import x from '…'`, `import '…'`, `export … from '…'`, over several lines too.
export const STATEMENT = /(?:^|[;\n])\s*(?:import|export)\s*(?:[\w*${}\s,]*?\s*from\s*)?['"]([^'"\n]+)['"]/g;

export function modules(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...modules(path));
    else if (/\.m?js$/.test(entry.name)) out.push(path);
  }
  return out;
}

// A module's source with its comments blanked (their line breaks kept, so
// that a place in it is on its line), so that an example in a comment is
// neither an import nor a use.
export function codeOf(file) {
  return readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, (c) => c.replace(/[^\n]/g, ' '));
}

function importsOf(file, known) {
  const out = new Set();
  for (const [, spec] of codeOf(file).matchAll(STATEMENT)) {
    if (!spec.startsWith('.')) continue;
    const target = resolve(dirname(file), spec);
    if (known.has(target)) out.add(target);
  }
  return [...out];
}

// { files, graph }: the modules under `root` and a Map from each to the
// modules it imports.
export function importGraph(root) {
  const files = modules(root);
  const known = new Set(files);
  return { files, graph: new Map(files.map((f) => [f, importsOf(f, known)])) };
}
