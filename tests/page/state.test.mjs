// The state modules' one contract: state goes out read-only (a copy, or frozen
// so that a write throws), changes only through the module's named functions,
// and each named change tells the subscribers, until they unsubscribe.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { selectLine, selection } from '../../src/app/inspector/selection.js';
import { accountsMasked, onMaskChange, setAccountsMasked } from '../../src/app/masking.js';
import { listenerList } from '../../src/app/state/listeners.js';
import {
  activeProject, allProjects, createProject, deleteProject, fillActiveProject, onProjectsChange, setWizPage,
  setWizStep, updateActiveProject, wizState,
} from '../../src/app/state/projects.js';
import { changeSettings, generatorSettings, onSettingsChange } from '../../src/app/state/settings.js';
import {
  addOriginator, addPayees, changeRouting, onVaultEvent, removePayee, setActiveOrigin, setGroupFilter,
  setPayeeAmount, setSelected, vaultState,
} from '../../src/app/state/vault.js';
import { workspace } from '../../src/app/state/workspace.js';
import { ChangedText } from '../../src/core/changed-text.js';
import { getWizardConfig } from '../../src/app/wizard/settings.js';

const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');
const payee = (id, more = {}) => ({ id, group: 'Payroll', name: `P ${id}`, routing: '021000021', amount: '1.00', ...more });
const RECIPIENT = { name: 'ALICE', routing: '021000021', account: '1', amount: '1.00', type: 'credit', id: '', addenda: '' };

// Each state module: its subscribe, a named change, a value read out with a
// write to it (which must change nothing), and writes from outside that must throw.
const MODULES = [
  {
    name: 'workspace',
    subscribe: workspace.subscribe,
    change: () => workspace.load('a.ach', ChangedText.ofString(sample)),
    read: () => workspace.undoNames,
    mutate: (names) => names.push('forged.ach'),
    writes: [() => { workspace.name = 'x.ach'; }, () => { workspace.change = null; }],
  },
  {
    name: 'generator settings',
    subscribe: onSettingsChange,
    change: () => changeSettings({ destName: 'OTHER BANK' }, 'typed'),
    read: generatorSettings,
    mutate: (settings) => { settings.destName = 'FORGED'; },
    writes: [],
  },
  {
    name: 'vault',
    subscribe: onVaultEvent,
    change: () => setGroupFilter('Vendors'),
    read: () => vaultState.payees,
    mutate: (payees) => { payees[0].amount = '9.99'; },
    writes: [
      () => { vaultState.unlocked = true; },
      () => { vaultState.groupFilter = 'all'; },
      () => { vaultState.payees.push(payee('x')); },
      () => { vaultState.originators[0].label = 'x'; },
      () => { vaultState.selected.add('x'); },
    ],
  },
  {
    name: 'projects',
    subscribe: onProjectsChange,
    change: () => updateActiveProject((p) => { p.companyName = 'CHANGED CO'; }),
    read: activeProject,
    mutate: (project) => { project.companyName = 'FORGED'; },
    writes: [
      () => { activeProject().recipients.push(RECIPIENT); },
      () => { activeProject().recipients[0].amount = '9.99'; },
      () => { allProjects().splice(0, 1); },
      () => { wizState.step = 3; },
      () => { wizState.lastResult = null; },
    ],
  },
  {
    name: 'the wizard\'s place',
    subscribe: onProjectsChange,
    change: () => setWizPage(wizState.page + 1),
    read: () => wizState.recipients,
    mutate: (list) => { list.length = 0; },
    writes: [() => { wizState.page = 0; }],
  },
  {
    name: 'masking',
    subscribe: onMaskChange,
    change: () => setAccountsMasked(!accountsMasked()),
    read: accountsMasked,
    mutate: () => {},
    writes: [],
  },
  {
    name: 'the inspector\'s selection',
    change: () => selectLine(3, { line: 3, start: 4, end: 12 }),
    read: () => selection.highlight,
    mutate: (highlight) => { highlight.start = 1; },
    writes: [() => { selection.line = 1; }, () => { selection.highlight.end = 1; }],
  },
];

// Content for the reads and writes to act on.
addPayees([payee('a'), payee('b')]);
addOriginator({ id: 'orig', label: 'Profile' });
updateActiveProject((p) => { p.recipients.push(RECIPIENT); });

test('a named change tells each subscriber once; after unsubscribing it tells no more', () => {
  for (const m of MODULES.filter((x) => x.subscribe)) {
    const heard = [];
    const unsubscribe = m.subscribe((event) => heard.push(event));
    m.change();
    assert.equal(heard.length, 1, m.name);
    unsubscribe();
    unsubscribe();  // a second call does nothing
    m.change();
    assert.equal(heard.length, 1, `${m.name} after unsubscribing`);
  }
});

test('what a module hands out cannot change its state', () => {
  for (const m of MODULES) {
    m.change();
    const before = JSON.stringify(m.read());
    try {
      m.mutate(m.read());
    } catch (err) {
      assert.ok(err instanceof TypeError, `${m.name}: ${err}`);
    }
    assert.equal(JSON.stringify(m.read()), before, m.name);
  }
});

test('a write from outside a module throws', () => {
  for (const m of MODULES) {
    m.writes.forEach((write, i) => assert.throws(write, TypeError, `${m.name}, write ${i + 1}`));
  }
});

test('a listener list: order, one subscription removed at a time, changes during a notification', async () => {
  const list = listenerList();
  const heard = [];
  const tell = (name) => (value) => heard.push(`${name}${value}`);
  const offA = list.subscribe(tell('a'));
  const b = tell('b');
  const offB1 = list.subscribe(b);
  list.subscribe(b);
  list.subscribe(() => { offA(); list.subscribe(tell('late')); });
  list.notify(1);
  assert.deepEqual(heard.splice(0), ['a1', 'b1', 'b1'], 'in order; removal and addition count from the next');
  offB1();
  list.notify(2);
  assert.deepEqual(heard.splice(0), ['b2', 'late2'], 'the second subscription of b stays');
  list.subscribe(() => { throw new Error('its own'); });
  const settled = await list.settle(3);
  assert.deepEqual(heard.splice(0), ['b3', 'late3', 'late3']);
  assert.equal(settled.filter((s) => s.status === 'rejected').length, 1, 'a failure keeps no other from running');
});

test('the vault\'s changes: new frozen records, the list handed in untouched, ticks kept with the payees', () => {
  const mine = [payee('c', { routing: '111000025' }), payee('c', { routing: '111000025' })];
  addPayees(mine);
  assert.deepEqual([Object.isFrozen(mine), Object.isFrozen(mine[0])], [false, true], 'its records are taken over');
  assert.equal(vaultState.selected.has('c'), true, 'an added payee is ticked');
  setPayeeAmount('c', '5.00');
  assert.deepEqual(vaultState.payees.filter((p) => p.id === 'c').map((p) => p.amount), ['5.00', '1.00'],
    'the first payee with the id takes the amount');
  assert.equal(changeRouting('111000025', '021000021'), 2);
  assert.equal(changeRouting('111000025', '021000021'), 0);
  removePayee('c');
  assert.deepEqual([vaultState.payees.some((p) => p.id === 'c'), vaultState.selected.has('c')], [false, false]);
  setSelected(['a'], false);
  assert.deepEqual([...vaultState.selected], ['b']);
  setSelected(['a'], true);
  setActiveOrigin('orig');
  assert.equal(vaultState.activeOrigId, 'orig');
  assert.equal(JSON.parse(JSON.stringify(vaultState)).payees.length, 2, 'the record reads as JSON');
});

test('a project changes through a draft: the list and the recipients are new and frozen, the id stays', () => {
  const before = activeProject();
  const added = { ...RECIPIENT, name: 'BOB' };
  const after = updateActiveProject((p) => {
    p.id = 'proj_forged';
    p.recipients.push(added);
  });
  assert.equal(after, activeProject());
  assert.equal(after.id, before.id);
  assert.notEqual(after.recipients, before.recipients);
  assert.equal(before.recipients.length + 1, after.recipients.length, 'the project handed out before is as it was');
  assert.equal(after.recipients.at(-1), added, 'a recipient handed in is taken over');
  assert.ok(Object.isFrozen(added));
  const stamped = updateActiveProject();
  assert.equal(stamped.recipients, after.recipients, 'unchanged recipients keep their list');

  const stamp = activeProject().updatedAt;
  fillActiveProject({ effDate: '' });
  assert.deepEqual([activeProject().effDate, activeProject().updatedAt], ['', stamp], 'filled in memory, not stamped');

  const other = createProject();
  assert.equal(wizState.activeProjectId, other.id);
  deleteProject(other.id);
  assert.equal(wizState.activeProjectId, allProjects()[0].id);
  setWizStep(2);
  assert.equal(wizState.step, 2);
});

test('the wizard\'s generator settings are the project\'s, every text trimmed', () => {
  const project = {
    purpose: 'vendor', companyName: ' CO ', companyId: ' 123 ', destRouting: '021000021 ', destName: 'BANK',
    effDate: '2027-01-04', balanced: true, offsetRouting: '021000021', offsetAccount: ' 9 ',
  };
  assert.deepEqual(getWizardConfig(project), {
    destRouting: '021000021', destName: 'BANK', originId: '123', originName: 'CO', companyName: 'CO', companyId: '123',
    secCode: 'CCD', entryDesc: 'PURCHASE', effectiveDate: '2027-01-04', balancedOffset: true,
    offsetRouting: '021000021', offsetAccount: '9',
  });
  for (const purpose of ['collect', 'payroll', 'constructor', undefined]) {
    const { secCode, entryDesc } = getWizardConfig({ purpose });
    assert.deepEqual([secCode, entryDesc], purpose === 'collect' ? ['PPD', 'COLLECT'] : ['PPD', 'PAYROLL'], String(purpose));
  }
  const lacking = getWizardConfig({ balanced: 'yes' });
  assert.deepEqual([lacking.companyName, lacking.balancedOffset], ['', false]);
  updateActiveProject((p) => { p.companyName = 'ACTIVE CO'; });
  assert.equal(getWizardConfig().companyName, 'ACTIVE CO', 'the active project unless given');
});
