// ACH Quillmere page logic. The core modules load first (imported by the
// screens' modules); then the page starts once, in its fixed order.
import { startViewer } from './app/start.js';

function failed(err) {
  document.documentElement.dataset.core = 'failed';
  console.error(err);
}

const start = () => startViewer().catch(failed);

// With the `test-hook` query flag the screen tests' hook (app/test-hook.js) is
// installed first; without it the hook is neither fetched nor run.
if (new URLSearchParams(location.search).has('test-hook')) import('./app/test-hook.js').then(start, failed);
else start();
