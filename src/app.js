// ACH Quillmere page logic. The core modules load first (through app/core.js);
// then the page starts once, in its fixed order.
// Modules that fill the inspector's hooks (app/views.js) are imported here, before start-up.
import { startViewer } from './app/start.js';

startViewer().catch((err) => {
  document.documentElement.dataset.core = 'failed';
  console.error(err);
});
