// pain.001 in Chromium: XML files opened through the chooser take the XML road
// (by name or by their first characters) and load as ACH under their new
// name, the conversion's messages kept on screen; the export item writes the
// loaded file as pain.001 XML and says what it left out.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useBrowser } from './harness.mjs';
import { SAMPLE_DAY, SAMPLES, chooseFile, loadSample, openViewer, waitForToast } from './viewer-helpers.mjs';
import { analyzeAch } from '../../src/core/ach.js';
import { achToPain001 } from '../../src/core/ach-tools.js';

const web = useBrowser();

const VALID = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');

const tx = (name, amount) => `<CdtTrfTxInf><Amt><InstdAmt Ccy="USD">${amount}</InstdAmt></Amt>`
  + '<CdtrAgt><FinInstnId><ClrSysMmbId><MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt>'
  + `<Cdtr><Nm>${name}</Nm></Cdtr><CdtrAcct><Id><Othr><Id>12345</Id></Othr></Id></CdtrAcct></CdtTrfTxInf>`;
const block = (txs, date = '2026-12-01', agent = '021000021') => '<PmtInf><Dbtr><Nm>ACME</Nm></Dbtr>'
  + `<ReqdExctnDt>${date}</ReqdExctnDt>`
  + `<DbtrAgt><FinInstnId><ClrSysMmbId><MmbId>${agent}</MmbId></ClrSysMmbId></FinInstnId></DbtrAgt>`
  + `${txs}</PmtInf>`;
const pain = (blocks) => `<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.001.001.03"><CstmrCdtTrfInitn>${blocks}`
  + '</CstmrCdtTrfInitn></Document>';
const GOOD = pain(block(tx('ANN LEE', '10.00') + tx('BO KIM', '2.50')));

const file = (name, text) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });

const shown = (page) => page.evaluate(() => {
  const { workspace } = window.testHook;
  return {
    name: workspace.name,
    title: document.getElementById('fileName').textContent,
    undo: document.getElementById('undoBtn').disabled,
  };
});

describe('the XML road of an opened file', () => {
  let page;
  before(async () => {
    page = await openViewer(web.browser, web.server);
  });
  after(() => page.close());

  test('pay.XML converts and loads as pay.ach with a new history', async () => {
    await loadSample(page, 'valid-payroll.ach');
    await page.evaluate(() => {  // an in-place change, so that there is a history to drop
      const { workspace, ChangedText } = window.testHook;
      workspace.change(workspace.name, ChangedText.ofString(workspace.text));
    });
    assert.equal((await shown(page)).undo, false);
    await chooseFile(page, file('pay.XML', GOOD));
    await page.click('#confirmOkBtn');  // the page asks before it drops the changes
    await waitForToast(page, 'Converted ISO 20022 pain.001 XML (2 entry/entries)');
    const s = await shown(page);
    assert.equal(s.name, 'pay.ach');
    assert.match(s.title, /^pay\.ach · 10 records · checked in \d+ ms$/);
    assert.equal(s.undo, true);
    await page.waitForFunction(() => !document.body.hasAttribute('aria-busy'));  // the busy sign goes
  });

  test('a .txt that holds XML converts by its first characters; "<Documents" is not XML', async () => {
    // The last toast of the test before says the same: forget it first.
    await page.evaluate(() => { window.shownToasts.length = 0; });
    await chooseFile(page, file('pay.txt', `  \n\t${GOOD}`));
    await waitForToast(page, 'Converted ISO 20022 pain.001 XML (2 entry/entries)');
    assert.equal((await shown(page)).name, 'pay.txt.ach');
    // An XML declaration must open the text: after white space, an XML reader refuses it.
    await chooseFile(page, file('late.txt', `  \n\t<?xml version="1.0"?>${GOOD}`));
    await waitForToast(page, 'The file is not well-formed XML (line 2: the XML declaration is malformed or not at the'
      + ' very start); nothing was converted.');
    await chooseFile(page, file('notes.txt', '<Documents>'));
    await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('notes.txt ·'));
  });

  test('a document that converts to nothing only says why; one with errors says how many', async () => {
    await loadSample(page, 'valid-payroll.ach');
    await chooseFile(page, file('bad.xml', '<Document><Nothing/></Document>'));
    await waitForToast(page, 'Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn).');
    assert.equal((await shown(page)).name, 'valid-payroll.ach', 'the loaded file stays');
    await chooseFile(page, file('empty.xml', pain('<PmtInf></PmtInf>')));
    await waitForToast(page, 'Batch 1: No <CdtTrfTxInf> transactions found.');
    await chooseFile(page, file('half.xml', pain(block(tx('A', '1.00')) + block(tx('B', 'x')))));
    const refused = 'Batch 2: Transaction 1: Invalid amount "x" (an amount is digits with an optional point and at'
      + ' most two decimals).';
    await waitForToast(page, `Converted pain.001 XML with 1 error(s) — check routing/amounts · ${refused}`);
    assert.equal((await shown(page)).name, 'half.ach');
  });

  test('the inspector keeps saying which payments a conversion refused until another file loads', async () => {
    await loadSample(page, 'valid-payroll.ach');
    const txWithId = (id, amount) => tx('B', amount).replace('<Amt>', `<PmtId><EndToEndId>${id}</EndToEndId></PmtId><Amt>`);
    await chooseFile(page, file('part.xml', pain(block(tx('A', '1.00') + tx('C', '3.00'))
      + block(txWithId('INV-9', '12,50')) + block(tx('D', '4.00')))));
    const note = page.locator('#loadNote');
    await note.waitFor();
    assert.equal(await note.textContent(), '⚠ 3 of 4 payments converted. Batch 2: Transaction 1 (INV-9): Invalid amount'
      + ' "12,50" (an amount is digits with an optional point and at most two decimals).');
    await page.evaluate(() => {  // an edit keeps the note: it is about the file opened
      const { workspace, ChangedText } = window.testHook;
      workspace.change(workspace.name, ChangedText.ofString(workspace.text));
    });
    assert.equal(await note.count(), 1);
    await loadSample(page, 'valid-payroll.ach');
    await page.waitForFunction(() => document.getElementById('loadNote') === null);
  });

  test('the values a conversion replaced are named and counted, on screen until dismissed', async () => {
    // Seven blocks: each date is not one, and the last three have no debtor agent.
    const blocks = [1, 2, 3, 4].map(() => block(tx('A', '1.00'), 'soon'))
      .concat([5, 6, 7].map(() => block(tx('A', '1.00'), 'soon', '')));
    await chooseFile(page, file('replaced.xml', pain(blocks.join(''))));
    const day = await page.evaluate(() => {
      const d = new Date();
      return [d.getFullYear() % 100, d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('');
    });
    const dated = (n) => `Batch ${n}: ReqdExctnDt "soon" is not YYYY-MM-DD; defaulted to ${day}.`;
    await waitForToast(page, ['Converted ISO 20022 pain.001 XML (7 entry/entries)', ...[1, 2, 3, 4, 5].map(dated),
      '…and 5 more'].join(' · '));
    assert.equal((await shown(page)).name, 'replaced.ach');
    const toast = page.locator('.toast.kept');
    await page.waitForTimeout(2800);  // longer than a toast that goes by itself
    assert.equal(await toast.count(), 1, 'the list stays');
    await toast.locator('.toast-close').click();
    assert.equal(await toast.count(), 0);
  });
});

describe('the pain.001 export item', () => {
  let page;
  before(async () => {
    page = await openViewer(web.browser, web.server, 'sample=valid-payroll.ach');
  });
  after(() => page.close());

  const exportXml = async () => {
    await page.click('#exportBtn');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#exportList [data-export="pain001"]')]);
    return { name: dl.suggestedFilename(), text: readFileSync(await dl.path(), 'utf8') };
  };

  test('writes the loaded file as pain.001, masked while Mask accounts is on, and says what it left out', async () => {
    const result = analyzeAch(VALID);
    const expected = (maskAccounts) =>
      achToPain001(result, { fileName: 'valid-payroll.ach', maskAccounts }, SAMPLE_DAY);
    const leftOut = 'Left out 2 of 7 entries (1 debit, 1 prenote): a pain.001 credit transfer only pays money to its'
      + ' receiver.';
    let got = await exportXml();
    assert.equal(got.name, 'valid-payroll-pain001.xml');
    assert.equal(got.text, expected(true));
    assert.match(got.text, /<Id><Othr><Id>\*{8}6789<\/Id><\/Othr><\/Id>/);
    await waitForToast(page, `${leftOut} Accounts are masked; to write them whole, turn off "Mask accounts" and`
      + ' export again.');
    await page.click('#maskToggle');
    got = await exportXml();
    assert.equal(got.text, expected(false));
    await waitForToast(page, leftOut);
    await page.click('#maskToggle');
    result.release();
  });

  test('what any ACH file exports parses with a strict XML parser', async () => {
    // Characters XML 1.0 forbids, in a name of the file and in the file's name.
    const text = VALID.replace('ALICE', 'A\u0001\u000bC\uffff').replace('GLOBEX', 'GL\u001fBEX');
    const parsed = await page.evaluate(([ach, name]) => {
      const { analyzeAch: analyze, achToPain001: write } = window.testHook;
      const result = analyze(ach);
      const xml = write(result, { fileName: name, maskAccounts: false });
      result.release();
      const doc = new DOMParser().parseFromString(xml, 'application/xml');
      return {
        error: doc.querySelector('parsererror')?.textContent ?? null,
        names: [...doc.getElementsByTagName('Cdtr')].map((c) => c.textContent.trim()),
      };
    }, [text, 'pay\u0008roll\ufffe.ach']);
    assert.equal(parsed.error, null);
    assert.ok(parsed.names.some((n) => n.startsWith('A  C ')), parsed.names.join('|'));
    assert.ok(parsed.names.includes('GL BEX SUPPLY CO'), parsed.names.join('|'));
  });
});
