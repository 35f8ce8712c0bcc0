import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEMO_ORIGINATORS, DEMO_PAYEES, decryptVault, encryptVault, fromBase64, toBase64,
} from '../../src/core/vault.js';

// Envelopes built here from the published parameters alone (PBKDF2-HMAC-SHA-256 into
// AES-256-GCM, the associated data "QUILLMERE|v2|<purpose>|600000"), so the module is
// checked against the format and not only against itself.
const { subtle } = globalThis.crypto;
const enc = new TextEncoder();
const b64 = (bytes) => Buffer.from(bytes).toString('base64');
const unb64 = (text) => new Uint8Array(Buffer.from(text, 'base64'));

async function keyFor(passphrase, salt, iterations) {
  const base = await subtle.importKey('raw', enc.encode(passphrase), 'PBKDF2', false, ['deriveKey']);
  return subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, base,
    { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}
const adFor = (purpose) => enc.encode(`QUILLMERE|v2|${purpose}|600000`);

async function buildEnvelope({ version = 2, passphrase, purpose = 'vault', plaintext }) {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const iter = version === 2 ? 600000 : 200000;
  const params = { name: 'AES-GCM', iv, tagLength: 128 };
  if (version === 2) params.additionalData = adFor(purpose);
  const bytes = typeof plaintext === 'string' ? enc.encode(plaintext) : plaintext;
  const ct = new Uint8Array(await subtle.encrypt(params, await keyFor(passphrase, salt, iter), bytes));
  return version === 2
    ? { v: 2, alg: 'PBKDF2-SHA256-AES-256-GCM', kdf: 'PBKDF2', hash: 'SHA-256', iter, purpose,
      salt: b64(salt), iv: b64(iv), ct: b64(ct) }
    : { v: 1, alg: 'PBKDF2-SHA256-AES-256-GCM', iter, salt: b64(salt), iv: b64(iv), ct: b64(ct) };
}

async function openIndependently(text, passphrase, purpose) {
  const env = JSON.parse(text);
  const params = { name: 'AES-GCM', iv: unb64(env.iv), tagLength: 128 };
  if (env.v === 2) params.additionalData = adFor(purpose);
  const key = await keyFor(passphrase, unb64(env.salt), env.iter);
  return new TextDecoder().decode(await subtle.decrypt(params, key, unb64(env.ct)));
}

const rejects = (promise, message) => assert.rejects(promise, (e) => {
  assert.equal(e.message, message);
  return true;
});

const PASS12 = 'correct horse';
const SHORT = 'bad1';
const PAYLOAD = { payees: [{ name: 'ÉLAN <b>&"', amount: '1.00' }], originators: [], updatedAt: 'x' };
const WRONG = 'Incorrect passphrase or corrupted encrypted data.';
const FORMAT = 'Invalid encrypted file format.';

test('version 2: members in order, sizes, compact JSON plaintext, readable by an independent decryptor', async () => {
  const text = await encryptVault(PAYLOAD, 'x'.repeat(12), { purpose: 'projects' });
  assert.ok(!/\s/.test(text), 'one compact line');
  const env = JSON.parse(text);
  assert.deepEqual(Object.keys(env), ['v', 'alg', 'kdf', 'hash', 'iter', 'purpose', 'salt', 'iv', 'ct']);
  assert.deepEqual([env.v, env.alg, env.kdf, env.hash, env.iter, env.purpose],
    [2, 'PBKDF2-SHA256-AES-256-GCM', 'PBKDF2', 'SHA-256', 600000, 'projects']);
  assert.match(env.salt, /^[A-Za-z0-9+/]{22}==$/);
  assert.match(env.iv, /^[A-Za-z0-9+/]{16}$/);
  const json = JSON.stringify(PAYLOAD);
  assert.equal(unb64(env.ct).length, enc.encode(json).length + 16);
  assert.equal(await openIndependently(text, 'x'.repeat(12), 'projects'), json);
  assert.deepEqual(await decryptVault(text, 'x'.repeat(12), { purpose: 'projects' }), PAYLOAD);
});

test('version 1 is written only for a 4-11 unit vault passphrase with legacy allowed', async () => {
  const pass11 = 'x'.repeat(11);
  await rejects(encryptVault(PAYLOAD, pass11), 'Passphrase must be at least 12 characters.');
  await rejects(encryptVault(PAYLOAD, pass11, { purpose: 'projects', allowLegacyPassphrase: true }),
    'Project encryption requires a passphrase of at least 12 characters. '
    + 'Change the Payee Vault passphrase to enable encrypted project auto-save.');
  const text = await encryptVault(PAYLOAD, pass11, { allowLegacyPassphrase: true });
  const env = JSON.parse(text);
  assert.deepEqual(Object.keys(env), ['v', 'alg', 'iter', 'salt', 'iv', 'ct']);
  assert.deepEqual([env.v, env.iter], [1, 200000]);
  assert.equal(await openIndependently(text, pass11), JSON.stringify(PAYLOAD));
  // A version-1 envelope carries no purpose, so it opens for either reader.
  assert.deepEqual(await decryptVault(text, pass11, { purpose: 'projects' }), PAYLOAD);
  const legacy12 = await encryptVault(PAYLOAD, PASS12, { allowLegacyPassphrase: true });
  assert.equal(JSON.parse(legacy12).v, 2, 'a long passphrase always gives version 2');
});

test('independently built envelopes open: both versions, either purpose, a BOM dropped, any JSON type', async () => {
  const cases = [
    [{ version: 1, passphrase: SHORT, plaintext: '{"payees":[]}' }, 'vault', { payees: [] }],
    [{ passphrase: PASS12, purpose: 'projects', plaintext: '[1,"two"]' }, 'projects', [1, 'two']],
    [{ passphrase: PASS12, plaintext: '\ufeff"text"' }, 'vault', 'text'],
    [{ passphrase: PASS12, plaintext: 'null' }, 'vault', null],
  ];
  await Promise.all(cases.map(async ([spec, purpose, expected]) => {
    const text = JSON.stringify(await buildEnvelope(spec));
    assert.deepEqual(await decryptVault(text, spec.passphrase, { purpose }), expected);
  }));
});

test('passphrase lengths count UTF-16 units; checks come before anything else', async () => {
  const astral = '\u{1F600}';
  const TOO_LONG = 'Passphrase is invalid or too long.';
  const SHORT_MSG = 'Passphrase must be at least 12 characters.';
  await rejects(encryptVault({}, 'a'.repeat(1025)), TOO_LONG);
  await rejects(decryptVault('not even json', 'a'.repeat(1025)), TOO_LONG);
  await rejects(decryptVault('{}', 'a'.repeat(1023) + astral), TOO_LONG);
  await rejects(encryptVault({}, 'a'.repeat(1025), { allowLegacyPassphrase: true }), TOO_LONG);
  await rejects(encryptVault({}, 123), TOO_LONG);
  await rejects(decryptVault('{}', null), TOO_LONG);
  await rejects(decryptVault('{}', 'abc'), SHORT_MSG);
  await rejects(decryptVault('{}', ''), SHORT_MSG);
  await rejects(encryptVault({}, 'a'.repeat(9) + astral, { allowLegacyPassphrase: false }), SHORT_MSG);
  await rejects(encryptVault({}, 'abc', { allowLegacyPassphrase: true }), SHORT_MSG);
  // At the limits the envelope checks are reached.
  await rejects(decryptVault('{}', 'a'.repeat(1024)), FORMAT);
  await rejects(decryptVault('{}', 'abcd'), FORMAT);
  await rejects(decryptVault('{}', astral + astral), FORMAT);
  await rejects(encryptVault({}, PASS12, { purpose: 'other' }), 'Invalid encryption purpose.');
  // 10 units + one astral character is 12 units: version 2; 1024 units are accepted.
  const [twelve, longest] = await Promise.all([
    encryptVault({ a: 1 }, 'a'.repeat(10) + astral),
    encryptVault({ a: 2 }, 'é'.repeat(1024)),
  ]);
  assert.equal(JSON.parse(twelve).v, 2);
  assert.deepEqual(await decryptVault(twelve, 'a'.repeat(10) + astral), { a: 1 });
  assert.deepEqual(await decryptVault(longest, 'é'.repeat(1024)), { a: 2 });
});

test('envelope checks, in order, before any key is derived', async () => {
  const good = await buildEnvelope({ passphrase: PASS12, plaintext: '{}' });
  const v1 = await buildEnvelope({ version: 1, passphrase: PASS12, plaintext: '{}' });
  const PURPOSE = 'Encrypted file is for a different purpose or uses unsupported parameters.';
  const UNSAFE = 'Unsupported or unsafe encryption parameters.';
  const cases = [
    ['null', FORMAT], ['[]', FORMAT], ['42', FORMAT], ['{}', FORMAT], ['', FORMAT], ['{"v":2', FORMAT],
    [{ ...good, v: '2' }, FORMAT], [{ ...good, v: 3 }, FORMAT], [{ ...good, alg: 'AES' }, FORMAT],
    [{ ...good, iter: 99999 }, UNSAFE], [{ ...good, iter: 600000.5 }, UNSAFE],
    [{ ...good, iter: '600000' }, UNSAFE], [{ ...good, iter: 1000001 }, UNSAFE],
    [{ ...good, iter: 1e300 }, UNSAFE], [{ ...good, iter: undefined }, UNSAFE],
    [{ ...v1, iter: 600000 }, 'Unsupported legacy vault parameters.'],
    [{ ...good, iter: 200000 }, PURPOSE], [{ ...good, iter: 1000000 }, PURPOSE],
    [{ ...good, purpose: 'projects' }, PURPOSE], [{ ...good, purpose: undefined }, PURPOSE],
    [{ ...good, salt: `${good.salt.slice(0, 12)}\n${good.salt.slice(12)}` }, 'Invalid salt encoding.'],
    [{ ...good, salt: ` ${good.salt.slice(1)}` }, 'Invalid salt encoding.'],
    [{ ...good, salt: `-${good.salt.slice(1)}` }, 'Invalid salt encoding.'],
    [{ ...good, salt: `_${good.salt.slice(1)}` }, 'Invalid salt encoding.'],
    [{ ...good, salt: good.salt.replace(/=+$/, '') }, 'Invalid salt encoding.'],
    [{ ...good, salt: 16 }, 'Invalid salt encoding.'],
    [{ ...good, salt: b64(new Uint8Array(15)) }, 'Invalid salt length.'],
    [{ ...good, salt: b64(new Uint8Array(17)) }, 'Invalid salt length.'],
    [{ ...good, iv: b64(new Uint8Array(16)) }, 'Invalid IV length.'],
    [{ ...good, iv: `${good.iv.slice(0, 14)}=A` }, 'Invalid IV encoding.'],
    [{ ...good, iv: `${good.iv.slice(0, 15)}=` }, 'Invalid IV length.'],
    [{ ...good, ct: `${good.ct}A` }, 'Invalid ciphertext encoding.'],
    [{ ...good, ct: '' }, 'Encrypted data is truncated.'],
    [{ ...good, ct: b64(unb64(good.ct).subarray(0, 15)) }, 'Encrypted data is truncated.'],
  ];
  // No case gets as far as deriving a key.
  const realImport = subtle.importKey;
  let derivations = 0;
  subtle.importKey = (...args) => {
    derivations += 1;
    return realImport.apply(subtle, args);
  };
  try {
    for (const [env, message] of cases) {
      const text = typeof env === 'string' ? env : JSON.stringify(env);
      await rejects(decryptVault(text, PASS12), message);
    }
  } finally {
    subtle.importKey = realImport;
  }
  assert.equal(derivations, 0);
  // The projects reader refuses a vault envelope the same way.
  await rejects(decryptVault(JSON.stringify(good), PASS12, { purpose: 'projects' }), PURPOSE);
});

test('a wrong passphrase and every altered member give the one decryption message', async () => {
  const good = await buildEnvelope({ passphrase: PASS12, plaintext: JSON.stringify(PAYLOAD) });
  const projects = await buildEnvelope({ passphrase: PASS12, purpose: 'projects', plaintext: '{}' });
  const flip = (text, at) => {
    const bytes = unb64(text);
    bytes[at] ^= 1;
    return b64(bytes);
  };
  const ctBytes = unb64(good.ct);
  const cases = [
    [good, 'correct horsE'],
    [{ ...good, ct: flip(good.ct, 0) }],
    [{ ...good, ct: flip(good.ct, ctBytes.length - 1) }, PASS12, 'the tag'],
    [{ ...good, ct: b64(ctBytes.subarray(0, ctBytes.length - 1)) }, PASS12, 'truncated by one byte'],
    [{ ...good, ct: b64(ctBytes.subarray(0, 16)) }, PASS12, 'exactly the tag length'],
    [{ ...good, iv: flip(good.iv, 3) }],
    [{ ...good, salt: flip(good.salt, 7) }],
    [{ ...projects, purpose: 'vault' }, PASS12, 'purpose edited to match the reader'],
    [{ ...good, v: 1, iter: 200000, purpose: undefined }, PASS12, 'version downgraded'],
    [await buildEnvelope({ passphrase: PASS12, plaintext: new Uint8Array([0x7b, 0xff, 0x7d]) })],
    [await buildEnvelope({ passphrase: PASS12, plaintext: '{"a":' })],
  ];
  await Promise.all(cases.map(([env, pass = PASS12, name]) =>
    rejects(decryptVault(JSON.stringify(env), pass), WRONG).catch((e) => {
      throw new Error(`${name ?? JSON.stringify(env).slice(0, 60)}: ${e.message}`);
    })));
  // kdf and hash are not read; extra members are ignored.
  const loose = { ...good, kdf: 'scrypt', hash: undefined, extra: true };
  assert.deepEqual(await decryptVault(JSON.stringify(loose), PASS12), PAYLOAD);
});

test('two encryptions of one value differ and both open', async () => {
  const [a, b] = await Promise.all([encryptVault(PAYLOAD, PASS12), encryptVault(PAYLOAD, PASS12)]);
  assert.notEqual(a, b);
  assert.notEqual(JSON.parse(a).salt, JSON.parse(b).salt);
  assert.notEqual(JSON.parse(a).iv, JSON.parse(b).iv);
  assert.deepEqual(await decryptVault(a, PASS12), PAYLOAD);
  assert.deepEqual(await decryptVault(b, PASS12), PAYLOAD);
});

test('strict Base64', () => {
  const samples = [[], [0], [0xff, 0xfe], [1, 2, 3], [0xfb, 0xff, 0xbf, 0x00, 0x10]];
  for (const bytes of samples) {
    const text = toBase64(new Uint8Array(bytes));
    assert.equal(text, b64(new Uint8Array(bytes)));
    assert.deepEqual([...fromBase64(text, undefined, 'x')], bytes);
  }
  const big = crypto.getRandomValues(new Uint8Array(50000));
  assert.equal(toBase64(big), b64(big));
  assert.deepEqual(fromBase64(b64(big), 50000, 'x'), big);
  // Leftover bits of a padded group are ignored.
  assert.deepEqual([...fromBase64('QR==', 1, 'x')], [0x41]);
  assert.deepEqual([...fromBase64('QUJ=', 2, 'x')], [0x41, 0x42]);
  for (const bad of ['Q', 'QQ', 'QQ=', 'QQ=A', 'Q===', '====', 'QQ==QQ==', 'QUJD\n', 'QU JD', 'QU-D',
    'QU_D', 'QUJ\u00e9', null, 12]) {
    assert.throws(() => fromBase64(bad, undefined, 'salt'), { message: 'Invalid salt encoding.' }, String(bad));
  }
  assert.throws(() => fromBase64('QUJD', 2, 'IV'), { message: 'Invalid IV length.' });
});

test('demo records', () => {
  assert.deepEqual(DEMO_PAYEES.map((p) => [p.id, p.group, p.routing, p.account, p.amount, p.type,
    p.receiverId, p.addenda]), [
    ['p1', 'Payroll', '021000021', '000123456789', '2450.75', 'credit', 'EMP0001', ''],
    ['p2', 'Payroll', '111000614', '9876543210', '1983.20', 'credit', 'EMP0002', ''],
    ['p3', 'Payroll', '321070780', '55500011', '3125.00', 'savings credit', 'EMP0003', ''],
    ['p4', 'Vendors', '026009593', '7788990011', '1250.00', 'credit', 'INV-20931', 'INV 20931 NET30'],
  ]);
  for (const p of DEMO_PAYEES.slice(0, 3)) assert.match(p.name, /^[A-Z]+ [A-Z]+$/);
  assert.equal(DEMO_PAYEES[3].name, 'GLOBEX SUPPLY CO');
  assert.deepEqual(DEMO_ORIGINATORS.map((o) => [o.id, o.label, o.destRouting, o.destName, o.secCode,
    o.entryDesc, o.balancedOffset, o.offsetRouting, o.offsetAccount]), [
    ['orig_chase', 'ACME Payroll (Chase Unbalanced)', '021000021', 'JPMORGAN CHASE', 'PPD', 'PAYROLL',
      false, '021000021', ''],
    ['orig_wf', 'ACME Vendors (Wells Fargo Balanced)', '121000248', 'WELLS FARGO BANK', 'CCD', 'PURCHASE',
      true, '121000248', '000999888777'],
  ]);
  for (const o of DEMO_ORIGINATORS) {
    assert.deepEqual([o.originId, o.originName, o.companyName, o.companyId],
      ['1234567890', 'ACME WIDGETS INC', 'ACME WIDGETS INC', '1234567890']);
  }
  assert.ok(Object.isFrozen(DEMO_PAYEES[0]), 'callers copy the demo records');
});

test('the vault contents check names the first record of the wrong shape', async () => {
  const { NO_VAULT_LISTS, vaultPayloadProblem } = await import('../../src/app/state/vault-payload.js');
  const payee = { ...DEMO_PAYEES[0] };
  const profile = { ...DEMO_ORIGINATORS[1] };
  const { receiverId, addenda, ...bare } = payee;
  const sound = [
    { payees: [payee, bare], originators: [profile, { id: 'o', label: 'Only a name' }] },
    { payees: [], originators: [], updatedAt: 5, more: null },
  ];
  for (const value of sound) {
    assert.equal(vaultPayloadProblem(value, { listsRequired: true }), '');
  }
  assert.equal(vaultPayloadProblem({}), '', 'a stored vault may lack its lists');
  const cases = [
    [null, NO_VAULT_LISTS, 'it is not an object'],
    [[payee], NO_VAULT_LISTS, 'it is not an object'],
    [{ payees: [] }, NO_VAULT_LISTS, ''],
    [{ payees: {}, originators: [] }, NO_VAULT_LISTS, '"payees" is not a list'],
    [{ payees: [null], originators: [] }, 'payee 1 is not an object'],
    [{ payees: [payee, 1], originators: [] }, 'payee 2 is not an object'],
    [{ payees: [[]], originators: [] }, 'payee 1 is not an object'],
    [{ payees: [{ ...payee, routing: 21000021 }], originators: [] }, 'payee 1: "routing" is not text'],
    [{ payees: [bare, { ...bare, name: undefined }], originators: [] }, 'payee 2 has no "name"'],
    [{ payees: [{ ...payee, addenda: null }], originators: [] }, 'payee 1: "addenda" is not text'],
    [{ payees: [], originators: [null] }, 'profile 1 is not an object'],
    [{ payees: [], originators: [profile, { ...profile, balancedOffset: 'yes' }] },
      'profile 2: "balancedOffset" is not true or false'],
    [{ payees: [], originators: [{ ...profile, secCode: 7 }] }, 'profile 1: "secCode" is not text'],
    [{ payees: [], originators: [{ label: 'No id' }] }, 'profile 1 has no "id"'],
  ];
  for (const [value, backup, stored = backup] of cases) {
    const plain = JSON.parse(JSON.stringify(value));
    assert.equal(vaultPayloadProblem(plain, { listsRequired: true }), backup, JSON.stringify(value));
    assert.equal(vaultPayloadProblem(plain), stored, JSON.stringify(value));
  }
});
