// Joins the page's modules into one file for the desktop window, which serves
// the page from its own scheme: WebKitGTK fetches a module graph level by
// level after the first paint (about 25 ms a level), and one file arrives
// in one fetch. The core's two modules stay apart, at their own addresses:
// wasm-compile.js, which index.html also loads (the page and its loader must
// share that one instance, whose compile starts first), and the core's glue,
// which finds its WebAssembly beside itself. Modules loaded on a flag (the
// test hook) are kept in the file and run only when asked for.
//   node scripts/bundle-page.mjs <src/app.js> <out/app.js>
import { resolve } from 'node:path';
import { build } from 'esbuild';

const [entry, outfile] = process.argv.slice(2);
if (!entry || !outfile) {
  console.error('usage: node scripts/bundle-page.mjs <src/app.js> <out/app.js>');
  process.exit(2);
}

// The core's own modules, as the page's root addresses them.
const KEPT_APART = [
  [/[/\\]core[/\\]wasm-compile\.js$/, './core/wasm-compile.js'],
  [/[/\\]core[/\\]wasm[/\\]quillmere-core\.mjs$/, './core/wasm/quillmere-core.mjs'],
];

const keepCoreApart = {
  name: 'keep-core-apart',
  setup(b) {
    b.onResolve({ filter: /(wasm-compile\.js|quillmere-core\.mjs)$/ }, (args) => {
      const resolved = resolve(args.resolveDir, args.path);
      const kept = KEPT_APART.find(([pattern]) => pattern.test(resolved));
      return kept ? { path: kept[1], external: true } : undefined;
    });
  },
};

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: 'esm',
  target: 'es2022',
  logLevel: 'warning',
  plugins: [keepCoreApart],
});
