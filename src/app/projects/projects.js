// Projects (.quillset files, saved from the wizard) are not built yet. This
// stand-in answers their requests: a project file cannot be opened (the page
// says so), and saving one does nothing.
import { answer } from '../navigation.js';

export function wire() {
  answer('openProject', () => false);
  answer('saveProject', () => {});
}
