// The project store and project files in Chromium: the encrypted autosave
// (grouping, locked notice, lock and passphrase change while a write waits),
// loading after unlock (older plain form, unreadable entry set aside), project
// files on the download and native roads (a stand-in bridge with the shell's
// contract), the forms that opening accepts and refuses, and Edit as Project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, useBrowser, waitForLoaded } from './harness.mjs';
import {
  createVault, notBusy, openVaultPage, PROJECTS_KEY, stored, waitForToast, waitUnlocked,
} from './vault-helpers.mjs';

const web = useBrowser();
const PASS = 'correct horse battery';
const OTHER_PASS = 'another long passphrase';
const ASIDE_KEY = `${PROJECTS_KEY}_unreadable`;
const DECRYPT_FAILED = 'Incorrect passphrase or corrupted encrypted data.';

// Runs `body` in the page with the project modules at hand as `m`.
function inPage(page, body, arg) {
  return page.evaluate(async ([src, a]) => {
    const m = {
      ...(await import('./app/projects/store.js')),
      ...(await import('./app/projects/files.js')),
      ...(await import('./app/vault/lifecycle.js')),
      ...(await import('./app/vault/store.js')),
      ...(await import('./core/vault.js')),
      sleep: (ms) => new Promise((ok) => setTimeout(ok, ms)),
    };
    // eslint-disable-next-line no-new-func
    return new Function('m', 'arg', `return (async () => { ${src} })();`)(m, a);
  }, [body, arg]);
}

async function unlockedPage(seed) {
  const page = await openVaultPage(web, seed);
  await createVault(page, PASS);
  await waitUnlocked(page);
  return page;
}

// Counts the writes of the projects' entry from now on.
function countWrites(page) {
  return page.evaluate((k) => {
    window.projectWrites = 0;
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function setItem(key, value) {
      if (key === k) window.projectWrites += 1;
      return real.call(this, key, value);
    };
  }, PROJECTS_KEY);
}

const writes = (page) => page.evaluate(() => window.projectWrites);

async function storedProjects(page, passphrase = PASS) {
  return inPage(page, 'return m.decryptVault(localStorage.getItem(arg[0]), arg[1], { purpose: "projects" });',
    [PROJECTS_KEY, passphrase]);
}

// Waits until the stored entry is an envelope whose payload passes `check`.
async function waitStored(page, check, passphrase = PASS) {
  const end = Date.now() + 30000;
  for (;;) {
    const text = await stored(page, PROJECTS_KEY);
    if (text) {
      const payload = await storedProjects(page, passphrase).catch(() => null);
      if (payload && check(payload)) return payload;
    }
    if (Date.now() > end) throw new Error(`the projects entry never passed the check: ${text}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

test('autosave: locked notice once; unlocking writes the work made while locked; a run of changes makes one write', async () => {
  const page = await openVaultPage(web);
  await inPage(page, `
    m.updateActiveProject((p) => { p.projectName = '<b>x</b>'; });
    m.updateActiveProject((p) => { p.filePath = 'C:\\\\work\\\\jan/pay.quillset'; });`);
  const notices = await page.evaluate(() => window.shownToasts.filter((t) => /auto-save/.test(t)));
  assert.deepEqual(notices, ['Unlock or create the encrypted Payee Vault to enable encrypted project auto-save.']);
  assert.equal(await stored(page, PROJECTS_KEY), null);

  await createVault(page, PASS);
  await waitUnlocked(page);
  const first = await waitStored(page, (p) => p.projects.length === 1);
  assert.equal(first.projects[0].projectName, '<b>x</b>');
  assert.equal(first.activeId, first.projects[0].id);

  // Names are text in the selector and the list; the list shows the file's last part.
  const drawn = await page.evaluate(() => ({
    option: document.querySelector('#wProjSelect option').textContent,
    bold: document.querySelectorAll('#projectsList b').length,
    name: document.querySelector('#projectsList .proj-item b').textContent,
    detail: document.querySelector('#projectsList .proj-item .muted').textContent,
  }));
  assert.deepEqual(drawn, {
    option: '<b>x</b> (0)', bold: 1, name: '<b>x</b>',
    detail: '0 recipient(s) · Step 1/3 · ACME WIDGETS INC · pay.quillset',
  });

  await countWrites(page);
  const answers = await inPage(page, `
    const answers = [];
    for (let i = 0; i < 10; i += 1) {
      m.updateActiveProject((p) => { p.companyName = 'CO ' + i; });
      answers.push(m.persistProjects());
      await m.sleep(100);
    }
    return Promise.all(answers);`);
  assert.deepEqual(answers, Array(10).fill(true));
  await new Promise((ok) => setTimeout(ok, 1500));
  assert.equal(await writes(page), 1);
  assert.equal((await storedProjects(page)).projects[0].companyName, 'CO 9');
  await page.close();
});

test('a lock while a write waits stores nothing and leaves one default project', async () => {
  const page = await unlockedPage();
  const before = await waitStored(page, () => true);
  await countWrites(page);
  const state = await inPage(page, `
    m.updateActiveProject((p) => { p.projectName = 'late'; });
    const answer = m.persistProjects();
    await m.sleep(200);
    await m.lockVault();
    const result = await answer;
    await m.sleep(1500);
    return { result, names: m.allProjects().map((p) => p.projectName), active: m.activeProject().projectName };`);
  assert.deepEqual(state, { result: false, names: ['payroll-batch'], active: 'payroll-batch' });
  assert.equal(await writes(page), 0);
  // Locked while the stored projects are being decrypted: they are not shown.
  const shown = await inPage(page, `
    let once = true;
    m.onVaultEvent((event) => {
      if (event === 'unlocked' && once) setTimeout(m.lockVault, 0);
      once = false;
    });
    await m.unlockVault(arg);
    await m.sleep(100);
    return m.allProjects().map((p) => p.id);`, PASS);
  assert.equal(shown.length, 1);
  assert.notEqual(shown[0], before.projects[0].id);
  // The stored entry is what it was; unlocking again shows it.
  await inPage(page, 'await m.unlockVault(arg);', PASS);
  assert.deepEqual(await inPage(page, 'return m.allProjects().map((p) => p.id);'), before.projects.map((p) => p.id));
  await page.close();
});

test('a passphrase change re-encrypts the stored projects; a write queued under the old one goes out under the new', async () => {
  const page = await unlockedPage();
  await waitStored(page, () => true);
  const ok = await inPage(page, `
    m.updateActiveProject((p) => { p.projectName = 'queued'; });
    return m.changeVaultPassphrase(arg, arg);`, OTHER_PASS);
  assert.equal(ok, true);
  const after = await waitStored(page, (p) => p.projects[0].projectName === 'queued', OTHER_PASS);
  assert.equal(after.projects.length, 1);
  await assert.rejects(storedProjects(page, PASS), new RegExp(DECRYPT_FAILED.replace('.', '\\.')));
  await page.close();
});

test('loading after unlock: the older plain form is replaced by an envelope; an unreadable entry is set aside', async () => {
  const plain = JSON.stringify({
    activeId: 'proj_2',
    projects: [{ id: 'proj_1', projectName: 'one', recipients: [] }, { id: 'proj_2', projectName: 'two', extra: 7 }],
    updatedAt: '',
  });
  let page = await unlockedPage((p) => p.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, plain]));
  assert.equal(await inPage(page, 'return m.activeProject().projectName;'), 'two');
  const replaced = await waitStored(page, () => true);
  assert.equal(JSON.parse(await stored(page, PROJECTS_KEY)).purpose, 'projects');
  assert.deepEqual(replaced.projects.map((p) => [p.id, p.extra]), [['proj_1', undefined], ['proj_2', 7]]);
  await page.close();

  // An entry under another passphrase (a vault reset, a new vault).
  let foreign;
  page = await unlockedPage(async (p) => {
    foreign = await inPage(p, 'return m.encryptVault({ activeId: "a", projects: [{ id: "a" }] }, arg, { purpose: "projects" });',
      OTHER_PASS);
    await p.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, foreign]);
  });
  await page.waitForFunction((t) => window.shownToasts.includes(t), `Saved projects could not be unlocked: ${DECRYPT_FAILED}`);
  assert.deepEqual(await inPage(page, 'return m.allProjects().map((p) => p.projectName);'), ['payroll-batch']);
  assert.equal(await stored(page, PROJECTS_KEY), foreign, 'the load leaves the entry as it is');
  await inPage(page, 'm.updateActiveProject((p) => { p.projectName = "new work"; });');
  await waitStored(page, (p) => p.projects[0].projectName === 'new work');
  assert.equal(await stored(page, ASIDE_KEY), foreign);
  assert.match(await page.evaluate(() => window.shownToasts.join('\n')), /kept aside in local storage/);
  await page.close();
});

const RECIPIENT = { name: 'ALICE', routing: '021000021', account: '123', amount: '10.00', type: 'credit', id: '', addenda: 'memo' };

// Saves the active project on the download road; resolves with the file's name and text.
async function saveDownload(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), inPage(page, 'await m.saveProjectReported();')]);
  return { name: dl.suggestedFilename(), text: readFileSync(await dl.path(), 'utf8') };
}

async function openText(page, text) {
  await page.evaluate(() => { window.shownToasts = []; });
  await inPage(page, 'await m.importProjectFromJson(arg, null);', text);
  return page.evaluate(() => window.shownToasts.at(-1));
}

test('project files: round trip on the download road, the forms opening takes and refuses', async () => {
  const page = await unlockedPage();
  await inPage(page, `m.updateActiveProject((p) => {
    p.projectName = 'jan/:pay.ach'; p.step = 2; p.recipients.push(arg); p.filePath = '/old/jan.quillset'; });`, RECIPIENT);
  const saved = await saveDownload(page);
  assert.equal(saved.name, 'jan-pay.quillset');
  await waitForToast(page, 'Saved project file jan-pay.quillset');
  const envelope = JSON.parse(saved.text);
  assert.equal(envelope.v, 2);
  assert.equal(envelope.purpose, 'projects');
  assert.ok(!saved.text.includes('ALICE'), 'recipients leave the page only encrypted');
  const payload = await inPage(page, 'return m.decryptVault(arg[0], arg[1], { purpose: "projects" });', [saved.text, PASS]);
  assert.equal(payload.format, 'ach-quillmere-project');
  assert.equal(payload.version, 2);
  const { id } = payload.project;

  // Opening: the same file twice keeps one project, which keeps the path inside it.
  assert.equal(await openText(page, saved.text), 'Opened project "jan/:pay.ach"');
  assert.equal(await openText(page, saved.text), 'Opened project "jan/:pay.ach"');
  const list = await inPage(page, 'return m.allProjects().map((p) => ({ id: p.id, filePath: p.filePath, n: p.recipients.length }));');
  assert.deepEqual(list.filter((p) => p.id === id), [{ id, filePath: '/old/jan.quillset', n: 1 }]);
  assert.equal(list[0].id, id);

  const bare = { recipients: [RECIPIENT], projectName: 'bare' };
  const sealedBare = await inPage(page, 'return m.encryptVault(arg[0], arg[1], { purpose: "projects" });', [bare, PASS]);
  const vaultPurpose = await inPage(page, 'return m.encryptVault(arg[0], arg[1], { purpose: "vault" });', [bare, PASS]);
  const tampered = JSON.stringify({ ...envelope, ct: (envelope.ct[0] === 'A' ? 'B' : 'A') + envelope.ct.slice(1) });
  const cases = [
    ['plain project file payload', JSON.stringify(payload), 'Opened project "jan/:pay.ach"'],
    ['plain bare project', JSON.stringify(bare), 'Opened project "bare"'],
    ['bare project in an envelope', sealedBare, 'Opened project "bare"'],
    ['the store itself', JSON.stringify({ activeId: 'x', projects: [{ id: 'x' }] }), 'Invalid .quillset project file'],
    ['a version-1 envelope', JSON.stringify({ ...envelope, v: 1 }), 'Invalid .quillset project file'],
    ['not JSON', 'not json', /^Could not open project: .*JSON/],
    ['tampered', tampered, `Could not open project: ${DECRYPT_FAILED}`],
    ['another purpose', vaultPurpose,
      'Could not open project: Encrypted file is for a different purpose or uses unsupported parameters.'],
  ];
  for (const [label, text, expected] of cases) {
    const got = await openText(page, text);
    if (expected instanceof RegExp) assert.match(got, expected, label);
    else assert.equal(got, expected, label);
  }
  const opened = await inPage(page, 'return m.allProjects().find((p) => p.projectName === "bare");');
  assert.equal(opened.companyName, 'ACME WIDGETS INC', 'missing members take the defaults');
  assert.match(opened.id, /^proj_\d+_\d+$/);

  // A short passphrase is refused with the codec's project message.
  await inPage(page, 'm.vaultState.passphrase = "short pass";');
  await page.evaluate(() => { window.shownToasts = []; });
  await inPage(page, 'await m.saveProjectReported();');
  await waitForToast(page, 'Save project failed: Error: Project encryption requires a passphrase of at least 12 '
    + 'characters. Change the Payee Vault passphrase to enable encrypted project auto-save.');
  await inPage(page, 'm.vaultState.passphrase = arg;', PASS);

  // After a passphrase change the file no longer opens.
  await inPage(page, 'await m.changeVaultPassphrase(arg, arg);', OTHER_PASS);
  assert.equal(await openText(page, saved.text), `Could not open project: ${DECRYPT_FAILED}`);

  // Locked: neither saved nor opened.
  await inPage(page, 'await m.lockVault();');
  assert.equal(await openText(page, saved.text),
    'Could not open project: Unlock the encrypted Payee Vault before opening this encrypted project.');
  await inPage(page, 'await m.saveProjectReported();');
  await waitForToast(page, 'Unlock the encrypted Payee Vault before saving an encrypted .quillset file.');
  await page.close();
});

test('project files through the file chooser and the viewer\'s Open button', async () => {
  const page = await unlockedPage();
  await inPage(page, 'm.updateActiveProject((p) => { p.projectName = "chosen"; p.filePath = "/in/file.quillset"; });');
  const saved = await saveDownload(page);
  await inPage(page, 'm.deleteProject(m.activeProject().id);');
  await page.click('#homeBtn');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dashOpenProjBtn')]);
  await chooser.setFiles({ name: 'chosen.json', mimeType: 'application/json', buffer: Buffer.from(saved.text) });
  await waitForToast(page, 'Opened project "chosen"');
  await inPage(page, 'm.deleteProject(m.activeProject().id);');
  await page.evaluate(() => { window.shownToasts = []; });
  await page.setInputFiles('#fileInput', { name: 'Chosen.QUILLSET', mimeType: 'text/plain', buffer: Buffer.from(saved.text) });
  await waitForToast(page, 'Opened project "chosen"');
  assert.equal(await inPage(page, 'return m.activeProject().filePath;'), '/in/file.quillset');
  await page.close();
});

// A stand-in for the shell's bridge: records every call; answers from window.bridgeAnswers.
function installBridge(page) {
  return page.addInitScript(() => {
    window.bridgeCalls = [];
    window.bridgeAnswers = { save: '/home/u/p.quillset', open: '/home/u/in.quillset', invoke: {} };
    const answerOf = (a) => (a?.reject ? Promise.reject(new Error(a.reject)) : Promise.resolve(a));
    Object.defineProperty(window, '__QUILLMERE__', {
      value: {
        invoke: (cmd, args) => {
          window.bridgeCalls.push({ cmd, path: args.path });
          const a = window.bridgeAnswers.invoke[cmd];
          return answerOf((a?.byPath ? a.byPath[args.path] : a) ?? null);
        },
        dialog: {
          save: (opts) => {
            window.bridgeCalls.push({ cmd: 'dialog.save', opts });
            return Promise.resolve(window.bridgeAnswers.save);
          },
          open: (opts) => {
            window.bridgeCalls.push({ cmd: 'dialog.open', opts });
            return Promise.resolve(window.bridgeAnswers.open);
          },
        },
      },
    });
  });
}

test('native road: dialog once then the recorded path; a refused old path asks again; failures reported', async () => {
  const p = await unlockedPage(async (pg) => installBridge(pg));
  const calls = async (answers, run) => {
    await p.evaluate((a) => {
      window.bridgeCalls = [];
      window.shownToasts = [];
      Object.assign(window.bridgeAnswers, a);
    }, answers);
    await inPage(p, run);
    await notBusy(p);
    return p.evaluate(() => ({
      calls: window.bridgeCalls.map((c) => (c.cmd === 'dialog.save' || c.cmd === 'dialog.open'
        ? `${c.cmd} ${c.opts.defaultPath ?? ''} ${JSON.stringify(c.opts.filters)}` : `${c.cmd} ${c.path}`)),
      toast: window.shownToasts.at(-1) ?? null,
    }));
  };
  const save = 'await m.saveProjectReported();';
  const filter = JSON.stringify([{ name: 'ACH Project', extensions: ['quillset'] }]);

  assert.deepEqual(await calls({ save: null }, save), { calls: [`dialog.save payroll-batch.quillset ${filter}`], toast: null });
  assert.deepEqual(await calls({ save: '/home/u/p.quillset' }, save), {
    calls: [`dialog.save payroll-batch.quillset ${filter}`, 'save_text_file /home/u/p.quillset'],
    toast: 'Saved project to /home/u/p.quillset',
  });
  assert.deepEqual(await calls({}, save), {
    calls: ['save_text_file /home/u/p.quillset'], toast: 'Saved project to /home/u/p.quillset',
  });
  // A path from an earlier run of the program is refused by the shell: the dialog asks again.
  const notChosen = "Only files chosen in this program's open or save dialog can be read or saved.";
  assert.deepEqual(await calls({ invoke: { save_text_file: { byPath: { '/home/u/p.quillset': { reject: notChosen } } } },
    save: '/home/u/q.quillset' }, save), {
    calls: ['save_text_file /home/u/p.quillset', `dialog.save /home/u/p.quillset ${filter}`, 'save_text_file /home/u/q.quillset'],
    toast: 'Saved project to /home/u/q.quillset',
  });
  assert.deepEqual(await calls({ invoke: { save_text_file: { reject: 'Permission denied (os error 13)' } } }, save), {
    calls: ['save_text_file /home/u/q.quillset'], toast: 'Save project failed: Permission denied (os error 13)',
  });
  assert.equal(await inPage(p, 'return m.activeProject().filePath;'), '/home/u/q.quillset');

  // Opening: the dialog offers only what read_text_file reads; the path becomes the project's.
  const text = await inPage(p, `return m.encryptVault({ format: 'ach-quillmere-project', version: 2,
    project: { id: 'proj_5', projectName: 'from disk', recipients: [], filePath: '/elsewhere.quillset' } },
    arg, { purpose: 'projects' });`, PASS);
  const open = 'await m.openProjectReported();';
  assert.deepEqual(await calls({ open: ['/home/u/in.quillset'], invoke: { read_text_file: text } }, open), {
    calls: [`dialog.open  ${filter}`, 'read_text_file /home/u/in.quillset'], toast: 'Opened project "from disk"',
  });
  assert.equal(await inPage(p, 'return m.activeProject().filePath;'), '/home/u/in.quillset');
  assert.deepEqual(await calls({ open: '/home/u/in.quillset', invoke: { read_text_file: { reject: 'No such file or directory (os error 2)' } } }, open), {
    calls: [`dialog.open  ${filter}`, 'read_text_file /home/u/in.quillset'],
    toast: 'Open project failed: No such file or directory (os error 2)',
  });
  await p.close();
});

test('Edit as Project: the clean sample becomes a project of its entries', async () => {
  const page = await unlockedPage();
  const sample = readFileSync(join(ROOT, 'src/samples/valid-payroll.ach'), 'utf8');
  await page.evaluate(async (t) => (await import('./app/workspace.js')).workspace.load('valid-payroll.ach', t), sample);
  await waitForLoaded(page, 'valid-payroll.ach');
  await page.click('#editAsProjectBtn');
  await waitForToast(page, 'Loaded 7 entry/entries into project "valid-payroll"');
  const p = await inPage(page, 'return m.activeProject();');
  const { id, updatedAt, recipients, ...settings } = p;
  assert.match(id, /^proj_\d+_\d+$/);
  assert.deepEqual(settings, {
    step: 2, projectName: 'valid-payroll', purpose: 'collect', preset: 'standard', companyName: 'ACME WIDGETS INC',
    companyId: '1234567890', destRouting: '021000021', destName: 'JPMORGAN CHASE', effDate: '2026-12-01',
    balanced: false, offsetRouting: '021000021', offsetAccount: '', filePath: null,
  });
  assert.equal(recipients.length, 7);
  assert.deepEqual(recipients[0], {
    name: 'ALICE JOHNSON', routing: '021000021', account: '000123456789', amount: '2450.75', type: '22', id: 'EMP0001', addenda: '',
  });
  assert.deepEqual(recipients[5], {
    name: 'GLOBEX SUPPLY CO', routing: '026009593', account: '7788990011', amount: '12500.00', type: '22',
    id: 'INV-20931', addenda: 'INV 20931 NET30 PO 4471',
  });
  assert.equal(recipients[6].type, '27');
  assert.equal(await inPage(page, 'return m.allProjects()[0].id;'), id);
  await page.close();
});
