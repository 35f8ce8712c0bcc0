// The create wizard's review of a long recipient list and the vault's run bar
// over as many ticked payees, against the CSV screen's preview of a table of the
// same rows, in headless Chromium. Prints a markdown table.
//   node bench/browser-wizard.mjs [repeats=5] [page root=src]
//
// review:  renderWizardReview() (step 3 drawn from the active project's
//          recipients: the rows sent to the core, checked, the totals counted,
//          the banner and the summary drawn), best of the repeats
// vault:   one tick of a payee's box in the vault's table (the change event's
//          handler: the selection changed, the ticked payees' rows sent to the
//          core, checked, tallied, the run bar drawn), every payee ticked but the
//          one toggled, best of the repeats; then "Create ACH File (Inspect)"
//          once, from the click until the batch is loaded and analysed
// preview: csvTableToAch on a table of the same rows kept in the core, the
//          first eight messages sent (the CSV screen's keystroke), best of the repeats
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { launchBrowser, openApp, startServer } from '../tests/e2e/harness.mjs';

const repeats = Math.max(1, Number(process.argv[2]) || 5);
const root = process.argv[3] ? resolve(process.argv[3]) : undefined;  // another page root, to compare builds
const SIZES = [10_000, 100_000];

// Payroll-shaped recipients: valid routing numbers, a note on every fifth.
function recipientsOf(n) {
  const routings = ['021000021', '111000614', '321070780', '121000358', '026009593'];
  const types = ['credit', 'savings credit', 'debit', 'credit', 'prenote'];
  return Array.from({ length: n }, (_, i) => ({
    name: `EMPLOYEE NUMBER ${i}`, routing: routings[i % 5], account: `ACCT${i}`,
    amount: i % 5 === 4 ? '0.00' : `${100 + (i % 900)}.25`, type: types[i % 5], id: `EMP${i}`,
    addenda: i % 5 === 0 ? `NOTE ${i}` : '',
  }));
}

async function measure(page, n) {
  return page.evaluate(async ([list, times]) => {
    const { updateActiveProject } = await import('./app/state/projects.js');
    const { renderWizardReview } = await import('./app/wizard/review.js');
    const { csvTableToAch, openCsvTable } = await import('./core/generator.js');
    const { getWizardConfig } = await import('./app/wizard/settings.js');
    updateActiveProject((project) => { project.recipients = list; });
    const best = (fn) => {
      let min = Infinity;
      for (let i = 0; i < times; i++) {
        const t0 = performance.now();
        fn();
        min = Math.min(min, performance.now() - t0);
      }
      return min;
    };
    const review = best(renderWizardReview);
    const status = document.querySelector('#wReviewStatus .status-big').textContent;
    const vault = await vaultTicks(list, best);
    const quote = (s) => `"${String(s).replace(/"/g, '""')}"`;
    const csv = ['Name,Routing,Account,Amount,Type,ID,Addenda',
      ...list.map((r) => [r.name, r.routing, r.account, r.amount, r.type, r.id, r.addenda].map(quote).join(','))].join('\n');
    const table = openCsvTable(csv);
    const map = { nameCol: 0, routingCol: 1, accountCol: 2, amountCol: 3, typeCol: 4, idCol: 5, addendaCol: 6 };
    const config = getWizardConfig();
    const preview = best(() => csvTableToAch(table, map, config, new Date(), 8).release());
    table.release();
    return { review, preview, status, ...vault };

    // The payees of the list in a new vault, all ticked, the first page drawn;
    // a tick toggles the box of the payee in the middle of that page. The
    // wizard's list goes first, so that the projects' autosave the vault
    // starts has nothing large to encrypt meanwhile; the settings that locking
    // blanks are put back for the next size.
    async function vaultTicks(payees, bestOf) {
      const { addPayees, createVault, lockVault, setGroupFilter } = await import('./app/state/vault.js');
      const { changeSettings, generatorSettings } = await import('./app/state/settings.js');
      const { renderVaultRows } = await import('./app/vault/payees.js');
      const settings = generatorSettings();
      updateActiveProject((project) => { project.recipients = []; });
      await createVault('benchmark passphrase', false);
      setGroupFilter('all');
      addPayees(payees.map((r, i) => ({
        id: `v${i}`, group: 'Payroll', name: r.name, routing: r.routing, account: r.account,
        amount: r.amount, type: r.type, receiverId: r.id, addenda: r.addenda,
      })));
      renderVaultRows();
      const box = document.querySelector('#vaultRows .v-sel[data-id="v100"]');
      box.click();  // unticked: every repeat below ticks or unticks it once
      const tick = bestOf(() => box.click());
      if (!box.checked) box.click();
      const line = document.getElementById('vaultRunSummary').textContent;
      const shown = { vaultTick: tick, vaultShows: line.replace(/:.*/, ''), vaultTotal: document.getElementById('vsTotal').textContent };
      const { workspace } = await import('./app/state/workspace.js');
      const loaded = new Promise((resolve) => {
        const stop = workspace.subscribe(() => {
          stop();
          resolve(performance.now());
        });
      });
      const t0 = performance.now();
      document.getElementById('vaultGenBtn').click();
      shown.vaultInspect = (await loaded) - t0;
      await lockVault();
      changeSettings(settings, 'applied');
      renderVaultRows();
      return shown;
    }
  }, [recipientsOf(n), repeats]);
}

const server = await startServer(root ? { root } : {});
const browser = await launchBrowser();
const rows = [];
try {
  const page = await openApp(browser, server);
  await page.click('#navCreate');
  for (const n of SIZES) rows.push({ n, ...(await measure(page, n)) });
  if (page.errors.length) console.error(`page errors: ${page.errors.join(' | ')}`);
} finally {
  await browser.close();
  await server.close();
}

console.log(`best of ${repeats}; load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}\n`);
console.log('| rows | CSV screen preview (ms) | wizard review (ms) | ratio | vault tick (ms) | ratio | review shows | vault shows | vault Inspect (ms) |');
console.log('|---:|---:|---:|---:|---:|---:|---|---|---:|');
for (const r of rows) {
  console.log(`| ${r.n.toLocaleString('en-US')} | ${r.preview.toFixed(0)} | ${r.review.toFixed(0)} | ${(r.review / r.preview).toFixed(2)} `
    + `| ${r.vaultTick.toFixed(0)} | ${(r.vaultTick / r.preview).toFixed(2)} | ${r.status} | ${r.vaultShows} (${r.vaultTotal} entries) `
    + `| ${r.vaultInspect.toFixed(0)} |`);
}
