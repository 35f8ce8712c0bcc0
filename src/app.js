// ACH Quillmere page logic. The core modules load first (imported by the
// screens' modules); then the page starts once, in its fixed order.
import { startViewer } from './app/start.js';

startViewer().catch((err) => {
  document.documentElement.dataset.core = 'failed';
  console.error(err);
});
