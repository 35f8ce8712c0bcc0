#!/usr/bin/env node
// Lists the include circles among the core's files: reads the `#include "…"`
// lines of every .cpp/.hpp under core/ (or the folder given), resolves each
// beside the including file or under include/, and counts a .cpp with its
// .hpp as one unit (core/src/<folder>/x.cpp with core/include/quillmere/x.hpp
// or core/src/<folder>/x.hpp). Prints one circle through each group of units
// that include one another; exits 1 when there is any, 0 when there is none.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { circlesOf } from './graph-circles.mjs';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'core'));
const INCLUDE_DIRS = [join(root, 'include')];
const INCLUDE = /^\s*#\s*include\s+"([^"]+)"/gm;

function sources(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sources(path));
    else if (/\.(cpp|hpp|h)$/.test(entry.name)) out.push(path);
  }
  return out;
}

// The unit of a file: its path under the folder without its ending, with
// include/quillmere/ and the folders of src/ read as one place, so that a
// public header and its source are one unit.
function unitOf(file) {
  const path = relative(root, file).split(sep).join('/').replace(/\.(cpp|hpp|h)$/, '');
  return path.replace(/^include\/quillmere\//, '').replace(/^src\/(?:[^/]+\/)?/, '');
}

function resolveInclude(file, spec) {
  for (const dir of [dirname(file), ...INCLUDE_DIRS]) {
    const path = resolve(dir, spec);
    if (existsSync(path)) return path;
  }
  return null;
}

const files = sources(root);
const graph = new Map();
for (const file of files) {
  const unit = unitOf(file);
  if (!graph.has(unit)) graph.set(unit, []);
  const edges = graph.get(unit);
  for (const [, spec] of readFileSync(file, 'utf8').matchAll(INCLUDE)) {
    const target = resolveInclude(file, spec);
    if (!target || !target.startsWith(root + sep)) continue;
    const to = unitOf(target);
    if (to !== unit && !edges.includes(to)) edges.push(to);
  }
}
for (const edges of graph.values()) for (const to of edges) if (!graph.has(to)) graph.set(to, []);

const circles = circlesOf(graph);
for (const circle of circles) console.log(`include circle: ${circle.join(' -> ')}`);
console.log(`${graph.size} units under ${relative(process.cwd(), root) || '.'}, ${circles.length} include circle(s)`);
process.exit(circles.length ? 1 : 0);
