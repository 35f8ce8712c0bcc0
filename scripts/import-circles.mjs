#!/usr/bin/env node
// Lists the import circles among the page's modules: reads the static import
// and re-export statements of every .js/.mjs file under src/ (or the folder
// given), follows the relative ones, and prints each group of modules that
// import one another in a circle, with one circle through it. Exits 1 when
// there is any, 0 when there is none.
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { circlesOf } from './graph-circles.mjs';
import { importGraph } from './page-imports.mjs';

const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..', 'src'));

const { files, graph } = importGraph(root);
const circles = circlesOf(graph).map((c) => c.map((f) => relative(root, f)));

for (const circle of circles) console.log(`import circle: ${circle.join(' -> ')}`);
console.log(`${files.length} modules under ${relative(process.cwd(), root) || '.'}, ${circles.length} import circle(s)`);
process.exit(circles.length ? 1 : 0);
