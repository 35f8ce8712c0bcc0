// How the screen tests reach the page's modules: only through the test hook
// (src/app/test-hook.js, on window.testHook), never by a module's path, which
// no import check sees inside a function a test hands to the page. Node's
// own side of a test may import a module statically, as the page tests do.
import { relative, sep } from 'node:path';
import { STATEMENT, codeOf, modules } from './page-imports.mjs';

// A path ending in `.js` or `.mjs`, and a dynamic import of anything but a
// package (`node:fs`, a name from node_modules).
const PATH = /[\w./-]+\.m?js\b/g;
const DYNAMIC_IMPORT = /\bimport\s*\(\s*(?!['"][^./'"])/g;

const lineAt = (code, index) => code.slice(0, index).split('\n').length;

// Each place where a test file under `testsDir` names a module of
// `pageRoot` (its path from the page root, with or without a folder before
// it) or imports a path dynamically, outside static import statements:
// "file:line: what".
export function pathsReached(testsDir, pageRoot) {
  const pageModules = modules(pageRoot).map((f) => relative(pageRoot, f).split(sep).join('/'));
  const names = (token) => pageModules.find((m) => token === m || token.endsWith(`/${m}`));
  const out = [];
  for (const file of modules(testsDir)) {
    const code = codeOf(file).replace(STATEMENT, (s) => s.replace(/[^\n]/g, ' '));
    const where = (index) => `${relative(process.cwd(), file)}:${lineAt(code, index)}`;
    for (const m of code.matchAll(PATH)) {
      const module = names(m[0]);
      if (module) out.push(`${where(m.index)}: names ${module}`);
    }
    for (const m of code.matchAll(DYNAMIC_IMPORT)) out.push(`${where(m.index)}: imports a path dynamically`);
  }
  return out;
}
