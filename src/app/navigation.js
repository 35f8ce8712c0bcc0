// Requests that one part of the page makes of a screen without importing it.
// The screen that serves a request answers it once at start-up; a later answer
// replaces the earlier one (a screen taking over from a stand-in). Asking a
// request nobody answers does nothing and gives undefined.
//
//   goToLine(line, highlight?)  the raw view selects `line`, highlights
//                               { line, start?, end? } and shows it
//   switchTab(tab)              the inspector opens its tab "issues", "entries" or
//                               "raw"; any other name does nothing
//   export(kind)                the export menu saves or prints one kind
//                               ("ach", "pain001", "report", "print", "entries", "issues")
//   openProject(text)           opens a project file's text (.quillset) read without a
//                               path; reports its own outcome
//   saveProject()               saves the active project to its file
//   openVault()                 the Payee Vault screen comes into view
//   refreshCsvPreview()         the CSV converter takes its settings fields as they
//                               stand into the generator settings and re-runs its preview
//   openWizard(step?)           the create wizard comes into view on the active project at
//                               `step` (1, 2 or 3; anything else gives 1; step 3 without
//                               recipients gives 2)
//
// A screen that serves a new request adds its name and meaning here. Redrawing
// after a change of the loaded file is not a request: screens subscribe to the
// workspace (workspace.js) and to "Mask accounts" (masking.js).
export const REQUESTS = Object.freeze(['goToLine', 'switchTab', 'export', 'openProject', 'saveProject', 'openVault',
  'refreshCsvPreview', 'openWizard']);

const answers = new Map();

function known(name) {
  if (!REQUESTS.includes(name)) throw new TypeError(`Unknown request: ${name}`);
  return name;
}

export function answer(name, fn) {
  answers.set(known(name), fn);
}

export function ask(name, ...args) {
  return answers.get(known(name))?.(...args);
}
