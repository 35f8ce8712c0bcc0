// ESLint for every JavaScript file of the repository: the page (src/), the
// shell's bridge scripts, the tests, the benchmarks and the scripts.
// Each folder gets the globals of the places its code runs in.
import js from '@eslint/js';
import globals from 'globals';

const both = { ...globals.browser, ...globals.node };

export default [
  // Generated or installed code: the core's wasm glue (src/core/wasm links to
  // the build), build output, packages, test leftovers and benchmark data.
  { ignores: ['build/', 'node_modules/', 'test-artifacts/', 'bench/data/', 'src/core/wasm/'] },

  js.configs.recommended,
  {
    rules: {
      // `const { a, ...rest } = o` is how a member is left out of a copy.
      'no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },

  // The page runs in the browser.
  { files: ['src/**/*.js'], languageOptions: { globals: globals.browser } },

  // The core's modules and the state layer run in node as well: the page tests
  // import them, and the wasm loader reads the module's bytes from disk there.
  { files: ['src/core/**/*.js', 'src/app/state/**/*.js'], languageOptions: { globals: both } },

  // The shell injects its bridge into the page as classic scripts.
  { files: ['shell/src/**/*.js'], languageOptions: { sourceType: 'script', globals: globals.browser } },

  // Tests and benchmarks run in node and hand functions to a page (Chromium or
  // the shell's window) to run there.
  { files: ['tests/**/*.mjs', 'shell/tests/**/*.mjs', 'bench/**/*.mjs'], languageOptions: { globals: both } },

  // Scripts and CommonJS tools run in node only.
  { files: ['scripts/**/*.mjs', '**/*.cjs'], languageOptions: { globals: globals.node } },
];
