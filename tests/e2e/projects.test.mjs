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
  createVault, notBusy, openVaultPage, PROJECTS_KEY, stored, VAULT_KEY, waitForToast, waitUnlocked,
} from './vault-helpers.mjs';

const web = useBrowser();
const RECIPIENT = { name: 'ALICE', routing: '021000021', account: '123', amount: '10.00', type: 'credit', id: '', addenda: 'memo' };
const PASS = 'correct horse battery';
const OTHER_PASS = 'another long passphrase';
const ASIDE_KEY = `${PROJECTS_KEY}_unreadable`;
const DECRYPT_FAILED = 'Incorrect passphrase or corrupted encrypted data.';

// Runs `body` in the page with the project modules at hand as `m`.
function inPage(page, body, arg) {
  return page.evaluate(([src, a]) => {
    const m = {
      ...window.testHook,
      sleep: (ms) => new Promise((ok) => setTimeout(ok, ms)),
    };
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


test('stored projects of the wrong shape are left out and kept aside; the others are shown and stored', async () => {
  const good = { id: 'proj_good', projectName: 'good', recipients: [RECIPIENT] };
  const payload = {
    activeId: 'proj_bad',
    projects: [
      { id: 'proj_bad', projectName: 'bad', recipients: [null] },
      good,
      { id: 'proj_step', projectName: 'step', step: '2', recipients: [] },
      { projectName: '', recipients: [] },
    ],
    updatedAt: '',
  };
  let sealed;
  const page = await unlockedPage(async (p) => {
    sealed = await inPage(p, 'return m.encryptVault(arg[0], arg[1], { purpose: "projects" });', [payload, PASS]);
    await p.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, sealed]);
  });
  await page.waitForFunction((t) => window.shownToasts.includes(t),
    '3 saved projects were left out; the first, "bad": recipient 1 is not an object.');
  assert.deepEqual(await inPage(page, 'return m.allProjects().map((p) => p.id);'), ['proj_good']);
  await page.click('#homeBtn');
  await page.click('#wizJump2');
  assert.deepEqual(await page.$$eval('#wRows tr td:nth-child(2)', (tds) => tds.map((td) => td.textContent)), ['ALICE']);
  assert.equal(await stored(page, PROJECTS_KEY), sealed, 'the load leaves the entry as it is');

  // The first write keeps the entry aside, then stores the projects shown.
  await inPage(page, 'm.updateActiveProject((p) => { p.companyName = "EDITED"; });');
  const after = await waitStored(page, (p) => p.projects[0].companyName === 'EDITED');
  assert.deepEqual(after.projects.map((p) => p.id), ['proj_good']);
  assert.equal(await stored(page, ASIDE_KEY), sealed);
  assert.deepEqual(page.errors, []);
  await page.close();

  // One left out, named by its place when it has no name.
  const one = { activeId: 'x', projects: [good, { id: 5, recipients: [] }], updatedAt: '' };
  const page2 = await unlockedPage((p) => p.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, JSON.stringify(one)]));
  await page2.waitForFunction((t) => window.shownToasts.includes(t), 'The saved project number 2 was left out: its "id" is not text.');
  assert.deepEqual(await inPage(page2, 'return m.allProjects().map((p) => p.id);'), ['proj_good']);
  await page2.close();
});

test('a store that cannot be read is reported at start and after unlock; the projects in memory stay', async () => {
  const page = await openVaultPage(web, (p) => p.addInitScript((k) => {
    window.earlyToasts = [];
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) if (n.classList?.contains('toast')) window.earlyToasts.push(n.textContent);
      }
    }).observe(document, { childList: true, subtree: true });
    const real = Storage.prototype.getItem;
    Storage.prototype.getItem = function getItem(key) {
      if (key === k) throw new DOMException('The projects entry cannot be read.', 'SecurityError');
      return real.call(this, key);
    };
  }, PROJECTS_KEY));
  const message = 'Could not load projects: The projects entry cannot be read.';
  assert.deepEqual(await page.evaluate(() => window.earlyToasts), [message]);
  await inPage(page, 'm.updateActiveProject((p) => { p.projectName = "kept"; });');
  await createVault(page, PASS);
  await waitUnlocked(page);
  await waitForToast(page, message);
  assert.deepEqual(await inPage(page, 'return m.allProjects().map((p) => p.projectName);'), ['kept']);
  await page.close();
});

test('a passphrase change over stored projects: unreadable or not JSON changes nothing; plain ones are encrypted', async () => {
  const page = await unlockedPage();
  await waitStored(page, () => true);
  const passError = () => page.evaluate(() => document.getElementById('vaultPassErr').textContent);
  const change = async () => {
    await page.click('#vaultChangePassBtn');
    await page.fill('#vaultNewPass', OTHER_PASS);
    await page.fill('#vaultConfirmPass', OTHER_PASS);
    await page.click('#vaultPassSaveBtn');
  };
  const foreign = await inPage(page, 'return m.encryptVault({ activeId: "a", projects: [] }, arg, { purpose: "projects" });',
    'yet another passphrase');
  const failing = [
    [foreign, `Could not change passphrase: ${DECRYPT_FAILED}`],
    ['{"projects": [', 'Could not change passphrase: The saved projects are not readable JSON.'],
  ];
  for (const [entry, message] of failing) {
    await page.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, entry]);
    const vault = await stored(page, VAULT_KEY);
    await change();
    await page.waitForFunction(() => document.getElementById('vaultPassErr').textContent !== '');
    assert.equal(await passError(), message);
    assert.equal(await page.isVisible('#vaultPassModal'), true);
    assert.deepEqual([await stored(page, PROJECTS_KEY), await stored(page, VAULT_KEY)], [entry, vault]);
    assert.ok(await inPage(page, 'await m.saveVaultToStorage(); '
      + 'return m.decryptVault(localStorage.getItem(arg[0]), arg[1], { purpose: "vault" });', [VAULT_KEY, PASS]),
    'the vault keeps its passphrase');
    await page.click('#vaultPassCancelBtn');
  }

  // A plain store from before encryption is encrypted, unchanged, under the new passphrase.
  const plain = { activeId: 'proj_1', projects: [{ id: 'proj_1', projectName: 'plain', recipients: [RECIPIENT] }], updatedAt: '' };
  await page.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, JSON.stringify(plain)]);
  await change();
  await waitForToast(page, 'Vault passphrase changed; vault and saved projects re-encrypted.');
  assert.deepEqual(await storedProjects(page, OTHER_PASS), plain);
  assert.ok(await inPage(page, 'return m.decryptVault(localStorage.getItem(arg[0]), arg[1], { purpose: "vault" });',
    [VAULT_KEY, OTHER_PASS]));
  await page.close();
});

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

test('work made while the vault is locked is kept beside the stored projects at unlock, a copy where an id is taken', async () => {
  const storedPayload = {
    activeId: 'proj_other',
    projects: [{ id: 'proj_saved', projectName: 'saved', recipients: [] }, { id: 'proj_other', projectName: 'other' }],
    updatedAt: '',
  };
  const page = await unlockedPage(async (p) => {
    const sealed = await inPage(p, 'return m.encryptVault(arg[0], arg[1], { purpose: "projects" });', [storedPayload, PASS]);
    await p.evaluate(([k, t]) => localStorage.setItem(k, t), [PROJECTS_KEY, sealed]);
  });
  await page.click('#vaultLockBtn');
  await page.waitForFunction(() => document.getElementById('vaultBody').hidden);

  // Wizard work on the default project, then a project file of a stored project's id.
  await page.click('#homeBtn');
  await page.click('#wizJump1');
  await page.fill('#wProjectName', 'locked work');
  await page.click('#homeBtn');
  const file = { format: 'ach-quillmere-project', version: 2, project: { id: 'proj_saved', projectName: 'from file', recipients: [RECIPIENT] } };
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dashOpenProjBtn')]);
  await chooser.setFiles({ name: 'from-file.quillset', mimeType: 'text/plain', buffer: Buffer.from(JSON.stringify(file)) });
  await waitForToast(page, 'Opened project "from file"');

  await page.click('#payeesBtn');
  await createVault(page, PASS);
  await waitUnlocked(page);
  await waitForToast(page, 'The 2 projects made or opened while the vault was locked were kept beside the saved '
    + 'projects, one of them as a copy under a new id, since a saved project has the same id.');
  const options = await page.$$eval('#wProjSelect option', (os) => os.map((o) => [o.textContent, o.selected]));
  assert.deepEqual(options, [['from file (1)', true], ['locked work (0)', false], ['saved (0)', false], ['other (0)', false]]);
  const ids = await inPage(page, 'return m.allProjects().map((p) => p.id);');
  assert.equal(new Set(ids).size, 4);
  assert.deepEqual(ids.slice(2), ['proj_saved', 'proj_other']);
  const after = await waitStored(page, (p) => p.projects.length === 4);
  assert.deepEqual(after.projects.map((p) => p.projectName), ['from file', 'locked work', 'saved', 'other']);
  assert.equal(after.activeId, ids[0]);
  // Opened again without a lock between, the projects shown are the stored ones, not work to keep.
  assert.deepEqual(await inPage(page, 'await m.unlockVault(arg); return m.allProjects().map((p) => p.id);', PASS), ids);

  // Nothing made while locked: unlocking shows the stored projects alone, with no word.
  await page.click('#vaultLockBtn');
  await page.waitForFunction(() => document.getElementById('vaultBody').hidden);
  await page.evaluate(() => { window.shownToasts = []; });
  await createVault(page, PASS);
  await waitUnlocked(page);
  await page.waitForFunction((n) => document.querySelectorAll('#wProjSelect option').length === n, 4);
  assert.deepEqual(await inPage(page, 'return m.allProjects().map((p) => p.id);'), ids);
  assert.deepEqual(await page.evaluate(() => window.shownToasts.filter((t) => /kept beside/.test(t))), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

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

  // Opening never replaces a project: the file's own is still in the list, so each
  // opening adds a copy under a new id. The path written inside the file is not taken.
  const copied = 'Opened project "jan/:pay.ach" (added as a copy; the project already in the list is unchanged, '
    + 'and Save Project asks where to save the copy)';
  await inPage(page, 'm.updateActiveProject((p) => { p.companyName = "CHANGED SINCE"; });');
  assert.equal(await openText(page, saved.text), copied);
  assert.equal(await openText(page, saved.text), copied);
  const list = await inPage(page, `return m.allProjects().map((p) =>
    ({ id: p.id, filePath: p.filePath, n: p.recipients.length, co: p.companyName }));`);
  assert.equal(list.length, 3);
  assert.deepEqual(list[2], { id, filePath: '/old/jan.quillset', n: 1, co: 'CHANGED SINCE' });
  for (const copy of list.slice(0, 2)) {
    assert.notEqual(copy.id, id);
    assert.deepEqual({ ...copy, id }, { id, filePath: null, n: 1, co: 'ACME WIDGETS INC' });
  }
  assert.notEqual(list[0].id, list[1].id);

  const bare = { recipients: [RECIPIENT], projectName: 'bare' };
  const sealedBare = await inPage(page, 'return m.encryptVault(arg[0], arg[1], { purpose: "projects" });', [bare, PASS]);
  const vaultPurpose = await inPage(page, 'return m.encryptVault(arg[0], arg[1], { purpose: "vault" });', [bare, PASS]);
  const tampered = JSON.stringify({ ...envelope, ct: (envelope.ct[0] === 'A' ? 'B' : 'A') + envelope.ct.slice(1) });
  const sealedNull = await inPage(page, 'return m.encryptVault(arg[0], arg[1], { purpose: "projects" });',
    [{ recipients: [RECIPIENT, null] }, PASS]);
  const shaped = (members, recipient = RECIPIENT) => JSON.stringify({ recipients: [recipient], ...members });
  const invalid = (fault) => `Invalid .quillset project file: ${fault}.`;
  const cases = [
    ['plain project file payload', JSON.stringify(payload), copied],
    ['plain bare project', JSON.stringify(bare), 'Opened project "bare"'],
    ['bare project in an envelope', sealedBare, 'Opened project "bare"'],
    ['the store itself', JSON.stringify({ activeId: 'x', projects: [{ id: 'x' }] }), 'Invalid .quillset project file'],
    ['a version-1 envelope', JSON.stringify({ ...envelope, v: 1 }), 'Invalid .quillset project file'],
    ['not JSON', 'not json', /^Could not open project: .*JSON/],
    ['tampered', tampered, `Could not open project: ${DECRYPT_FAILED}`],
    ['another purpose', vaultPurpose,
      'Could not open project: Encrypted file is for a different purpose or uses unsupported parameters.'],
    // Members of the wrong type: refused before anything enters the list.
    ['a null recipient, encrypted', sealedNull, invalid('recipient 2 is not an object')],
    ['a recipient that is a list', shaped({}, ['A']), invalid('recipient 1 is not an object')],
    ['a number for an amount', shaped({}, { ...RECIPIENT, amount: 12 }), invalid('the "amount" of recipient 1 is not text')],
    ['step as text', shaped({ step: '2' }), invalid('its "step" is not a number')],
    ['a null company name', shaped({ companyName: null }), invalid('its "companyName" is not text')],
    ['an id that is a number', shaped({ id: 7 }), invalid('its "id" is not text')],
    ['balanced as text', shaped({ balanced: 'yes' }), invalid('its "balanced" is not true or false')],
    ['a path that is an object', shaped({ filePath: {} }), invalid('its "filePath" is not text')],
  ];
  for (const [label, text, expected] of cases) {
    const before = await inPage(page, 'return m.allProjects().length;');
    const got = await openText(page, text);
    if (expected instanceof RegExp) assert.match(got, expected, label);
    else assert.equal(got, expected, label);
    const added = (await inPage(page, 'return m.allProjects().length;')) - before;
    assert.equal(added, got.startsWith('Opened project') ? 1 : 0, label);
  }
  const opened = await inPage(page, 'return m.allProjects().find((p) => p.projectName === "bare");');
  assert.equal(opened.companyName, 'ACME WIDGETS INC', 'missing members take the defaults');
  assert.match(opened.id, /^proj_\d+_\d+$/);

  // A short passphrase (a vault of an older version) is refused with the codec's project message.
  const vaultEntry = await stored(page, VAULT_KEY);
  await inPage(page, `await m.lockVault();
    localStorage.setItem(arg, await m.encryptVault({ payees: [], originators: [] }, 'short pass',
      { purpose: 'vault', allowLegacyPassphrase: true }));
    await m.unlockVault('short pass');`, VAULT_KEY);
  await page.evaluate(() => { window.shownToasts = []; });
  await inPage(page, 'await m.saveProjectReported();');
  await waitForToast(page, 'Save project failed: Error: Project encryption requires a passphrase of at least 12 '
    + 'characters. Change the Payee Vault passphrase to enable encrypted project auto-save.');
  await inPage(page, 'await m.lockVault(); localStorage.setItem(arg[0], arg[1]); await m.unlockVault(arg[2]);',
    [VAULT_KEY, vaultEntry, PASS]);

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
  assert.equal(await inPage(page, 'return m.activeProject().filePath;'), null, 'the path inside the file is not taken');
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

test('native road: the dialog until a path is chosen in this run, then that path; failures reported', async () => {
  const p = await unlockedPage(async (pg) => installBridge(pg));
  const calls = async (answers, run, arg) => {
    await p.evaluate((a) => {
      window.bridgeCalls = [];
      window.shownToasts = [];
      Object.assign(window.bridgeAnswers, a);
    }, answers);
    await inPage(p, run, arg);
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
  // A path the project holds but no dialog of this run gave it (stored in an earlier run): asked again.
  await inPage(p, 'm.updateActiveProject((x) => { x.filePath = "/home/u/earlier.quillset"; });');
  assert.deepEqual(await calls({ save: '/home/u/q.quillset' }, save), {
    calls: [`dialog.save /home/u/earlier.quillset ${filter}`, 'save_text_file /home/u/q.quillset'],
    toast: 'Saved project to /home/u/q.quillset',
  });
  assert.deepEqual(await calls({ invoke: { save_text_file: { reject: 'Permission denied (os error 13)' } } }, save), {
    calls: ['save_text_file /home/u/q.quillset'], toast: 'Save project failed: Permission denied (os error 13)',
  });
  assert.equal(await inPage(p, 'return m.activeProject().filePath;'), '/home/u/q.quillset');

  // Opening: the dialog offers only what read_text_file reads; the path becomes the
  // project's, chosen in this run, so the next save writes there.
  const text = await inPage(p, `return m.encryptVault({ format: 'ach-quillmere-project', version: 2,
    project: { id: 'proj_5', projectName: 'from disk', recipients: [], filePath: '/home/u/q.quillset' } },
    arg, { purpose: 'projects' });`, PASS);
  const open = 'await m.openProjectReported();';
  assert.deepEqual(await calls({ open: ['/home/u/in.quillset'], invoke: { read_text_file: text } }, open), {
    calls: [`dialog.open  ${filter}`, 'read_text_file /home/u/in.quillset'], toast: 'Opened project "from disk"',
  });
  assert.equal(await inPage(p, 'return m.activeProject().filePath;'), '/home/u/in.quillset');
  assert.deepEqual(await calls({ invoke: {} }, save), {
    calls: ['save_text_file /home/u/in.quillset'], toast: 'Saved project to /home/u/in.quillset',
  });
  // The same file opened again through the dialog: its project is in the list,
  // so it comes in as a copy, bound to no path: Save Project asks where the copy
  // goes, and the project first opened from the file still saves there alone.
  const first = await inPage(p, 'return m.activeProject().id;');
  assert.deepEqual(await calls({ open: '/home/u/in.quillset', invoke: { read_text_file: text } }, open), {
    calls: [`dialog.open  ${filter}`, 'read_text_file /home/u/in.quillset'],
    toast: 'Opened project "from disk" (added as a copy; the project already in the list is unchanged, '
      + 'and Save Project asks where to save the copy)',
  });
  const copy = await inPage(p, 'return m.activeProject();');
  assert.notEqual(copy.id, first);
  assert.equal(copy.filePath, null);
  assert.deepEqual(await calls({ save: null }, save), { calls: [`dialog.save from disk.quillset ${filter}`], toast: null });
  await inPage(p, 'm.switchProject(arg);', first);
  assert.deepEqual(await calls({ invoke: {} }, save), {
    calls: ['save_text_file /home/u/in.quillset'], toast: 'Saved project to /home/u/in.quillset',
  });
  // A path chosen in the save dialog belongs to that project alone: the copy
  // saved over the first one's file takes it, and the first one is asked again.
  await inPage(p, 'm.switchProject(arg);', copy.id);
  assert.deepEqual(await calls({ save: '/home/u/in.quillset' }, save), {
    calls: [`dialog.save from disk.quillset ${filter}`, 'save_text_file /home/u/in.quillset'],
    toast: 'Saved project to /home/u/in.quillset',
  });
  await inPage(p, 'm.switchProject(arg);', first);
  assert.deepEqual(await calls({ save: '/home/u/first.quillset' }, save), {
    calls: [`dialog.save /home/u/in.quillset ${filter}`, 'save_text_file /home/u/first.quillset'],
    toast: 'Saved project to /home/u/first.quillset',
  });
  // The same file read without a path (dropped, or the viewer's Open): the path
  // inside it, although chosen in this run for another project, is never written.
  await calls({}, 'await m.importProjectFromJson(arg, null);', text);
  assert.equal(await inPage(p, 'return m.activeProject().filePath;'), null);
  assert.deepEqual(await calls({ save: null }, save), { calls: [`dialog.save from disk.quillset ${filter}`], toast: null });

  assert.deepEqual(await calls({ open: '/home/u/in.quillset', invoke: { read_text_file: { reject: 'No such file or directory (os error 2)' } } }, open), {
    calls: [`dialog.open  ${filter}`, 'read_text_file /home/u/in.quillset'],
    toast: 'Open project failed: No such file or directory (os error 2)',
  });
  await p.close();
});

test('Edit as Project: the clean sample becomes a project of its entries, and the toast says what it does not keep', async () => {
  const page = await unlockedPage();
  const sample = readFileSync(join(ROOT, 'src/samples/valid-payroll.ach'), 'utf8');
  await page.evaluate((t) => window.testHook.workspace.load('valid-payroll.ach', window.testHook.ChangedText.ofString(t)), sample);
  await waitForLoaded(page, 'valid-payroll.ach');
  await page.click('#editAsProjectBtn');
  // Its two batches (PPD PAYROLL and CCD VENDOR PMT) become one PPD COLLECT batch.
  await waitForToast(page, 'Loaded 7 entry/entries into project "valid-payroll" · 2 batches joined into one PPD '
    + 'COLLECT batch; batch 1 (PPD PAYROLL): its description is not kept; batch 2 (CCD VENDOR PMT): its SEC code '
    + 'and description are not kept.');
  assert.equal(await page.isVisible('.toast .toast-close'), true, 'the word stays until dismissed');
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

  // A second batch that settles on another day loses its date: said too.
  const [, second] = sample.split('\n').map((l, k) => [l, k]).filter(([l]) => l.startsWith('5')).map(([, k]) => k);
  const lines = sample.split('\n');
  lines[second] = `${lines[second].slice(0, 69)}261204${lines[second].slice(75)}`;
  await page.evaluate((t) => window.testHook.workspace.load('two-days.ach', window.testHook.ChangedText.ofString(t)), lines.join('\n'));
  await waitForLoaded(page, 'two-days.ach');
  await page.click('#editAsProjectBtn');
  await waitForToast(page, 'Loaded 7 entry/entries into project "two-days" · 2 batches joined into one PPD '
    + 'COLLECT batch; batch 1 (PPD PAYROLL): its description is not kept; batch 2 (CCD VENDOR PMT): its SEC code, '
    + 'description and effective date are not kept.');
  await page.close();
});
