// The screen tests' one way into the page's modules. The page's entry (app.js)
// loads this module only when its address carries the `test-hook` query flag,
// before start-up; a normal load neither fetches nor runs it. It puts on
// window.testHook the objects and functions the screen tests read or call,
// under their own names, so that a test names what it reaches and never where
// it lives: a module that moves changes the imports below, which the import
// checks see, and no test.
import { achToPain001, entriesToCsv, issuesToCsv } from '../core/ach-tools.js';
import { entriesCsvParts } from '../core/csv-parts.js';
import { analyzeAch, analyzeAchBytes } from '../core/ach.js';
import { ChangedText } from '../core/changed-text.js';
import { BANK_PRESETS, csvToAch } from '../core/generator.js';
import { DEMO_ORIGINATORS, DEMO_PAYEES, decryptVault, encryptVault } from '../core/vault.js';
import { core } from '../core/wasm-loader.js';
import { runBusy } from './busy.js';
import { toast } from './dom.js';
import { readConfig } from './generator/settings.js';
import { doExport } from './inspector/exports.js';
import { drawRawRows, goToLine } from './inspector/raw-view.js';
import { selection } from './inspector/selection.js';
import { readFile } from './loading.js';
import { saveText } from './save-text.js';
import { answer, ask } from './navigation.js';
import { importProjectFromJson, openProjectReported, saveProjectReported } from './projects/files.js';
import { changeVaultPassphrase } from './state/passphrase.js';
import {
  activeProject, allProjects, createProject, deleteProject, persistProjects, projectsInMemory, switchProject,
  updateActiveProject,
} from './state/projects.js';
import { changeSettings } from './state/settings.js';
import { inStorageOrder } from './state/storage.js';
import {
  lockVault, onVaultEvent, saveVaultToStorage, setPayeeAmount, setSelected, unlockVault, vaultState,
} from './state/vault.js';
import { workspace } from './state/workspace.js';
import { exportVaultBackup } from './vault/lifecycle.js';
import { importPayeesCsv } from './vault/payees.js';
import { updateVaultBatchSummary } from './vault/run-bar.js';
import { renderWizardReview } from './wizard/review.js';
import { validateWizardStep1 } from './wizard/settings.js';

window.testHook = Object.freeze({
  // The loaded file (it takes a ChangedText), requests between screens, the busy sign, toasts and loading.
  workspace, ChangedText, ask, answer, runBusy, toast, readFile,
  // The inspector.
  selection, goToLine, drawRawRows, doExport,
  // The core's calls the tests compare the page with, and the core itself
  // (a test stands in for one of its calls).
  core, analyzeAch, analyzeAchBytes, achToPain001, entriesToCsv, issuesToCsv, entriesCsvParts, csvToAch, BANK_PRESETS,
  // Saving through the page's road (the desktop window's bridge, the browser's picker or a download).
  saveText,
  // The vault: its codec and demo lists, its state and storage, its screen's steps.
  encryptVault, decryptVault, DEMO_PAYEES, DEMO_ORIGINATORS,
  vaultState, setSelected, setPayeeAmount, lockVault, unlockVault, onVaultEvent, saveVaultToStorage,
  changeVaultPassphrase, inStorageOrder,
  importPayeesCsv, exportVaultBackup, updateVaultBatchSummary,
  // The projects, their files, the generator's settings and the wizard's first step.
  activeProject, allProjects, createProject, deleteProject, persistProjects, projectsInMemory, switchProject,
  updateActiveProject, importProjectFromJson, openProjectReported, saveProjectReported,
  changeSettings, readConfig, validateWizardStep1, renderWizardReview,
});
