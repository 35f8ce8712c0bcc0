// Passphrase encryption of JSON values into envelope texts, on the platform's Web Crypto.
//
//   encryptVault(data, passphrase, { purpose = 'vault', allowLegacyPassphrase = false })
//                                   -> Promise<envelope text>
//   decryptVault(envelopeText, passphrase, { purpose = 'vault' }) -> Promise<JSON value>
//   validatePassphrase(passphrase, allowLegacyPassphrase)   throws on a bad passphrase
//   deriveKey(passphrase, salt, iterations)                 -> Promise<CryptoKey>
//   toBase64(bytes), fromBase64(value, expectedLength, label)
//   DEMO_PAYEES, DEMO_ORIGINATORS   seed records of a new vault (callers copy them)
//
// Version 2 envelopes (600000 PBKDF2-SHA-256 iterations) bind their purpose through the
// AES-GCM associated data, so a vault envelope does not open as a project store and
// back. Version 1 (200000 iterations, no purpose) is read, and written only for a vault
// whose passphrase has 4 to 11 UTF-16 units. Every failure is an Error whose message is
// meant for the user. The module keeps no state; no derived key outlives a call.

export const CURRENT_ITERATIONS = 600000;
export const LEGACY_ITERATIONS = 200000;
export const MIN_PASSPHRASE_LENGTH = 12;
export const MAX_PASSPHRASE_LENGTH = 1024;
export const MIN_ITERATIONS = 100000;
export const MAX_ITERATIONS = 1000000;
const LEGACY_MIN_PASSPHRASE_LENGTH = 4;

const ALG = 'PBKDF2-SHA256-AES-256-GCM';
const PURPOSES = ['vault', 'projects'];
const AD_TAG = 'QUILLMERE';
const SALT_BYTES = 16;
const IV_BYTES = 12;
const TAG_BYTES = 16;

const MSG = {
  passphraseInvalid: 'Passphrase is invalid or too long.',
  passphraseShort: `Passphrase must be at least ${MIN_PASSPHRASE_LENGTH} characters.`,
  purpose: 'Invalid encryption purpose.',
  legacyProjects: 'Project encryption requires a passphrase of at least 12 characters. '
    + 'Change the Payee Vault passphrase to enable encrypted project auto-save.',
  format: 'Invalid encrypted file format.',
  unsafe: 'Unsupported or unsafe encryption parameters.',
  legacyParams: 'Unsupported legacy vault parameters.',
  otherPurpose: 'Encrypted file is for a different purpose or uses unsupported parameters.',
  truncated: 'Encrypted data is truncated.',
  decrypt: 'Incorrect passphrase or corrupted encrypted data.',
};
const encodingMessage = (label) => `Invalid ${label} encoding.`;
const lengthMessage = (label) => `Invalid ${label} length.`;

const subtle = () => globalThis.crypto.subtle;
const utf8 = new TextEncoder();

export function validatePassphrase(passphrase, allowLegacyPassphrase) {
  if (typeof passphrase !== 'string' || passphrase.length > MAX_PASSPHRASE_LENGTH) {
    throw new Error(MSG.passphraseInvalid);
  }
  const min = allowLegacyPassphrase ? LEGACY_MIN_PASSPHRASE_LENGTH : MIN_PASSPHRASE_LENGTH;
  if (passphrase.length < min) throw new Error(MSG.passphraseShort);
}

// PBKDF2-HMAC-SHA-256 over the passphrase's UTF-8 bytes (an unpaired surrogate becomes
// U+FFFD) into a non-extractable AES-256-GCM key.
export async function deriveKey(passphrase, salt, iterations) {
  const base = await subtle().importKey('raw', utf8.encode(passphrase), 'PBKDF2', false, ['deriveKey']);
  return subtle().deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const SEXTET = new Int8Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i += 1) SEXTET[ALPHABET.charCodeAt(i)] = i;
const sextet = (text, i) => {
  const c = text.charCodeAt(i);
  return c < 128 ? SEXTET[c] : -1;
};

// Standard Base64 with "=" padding and no line breaks.
export function toBase64(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const parts = [];
  const CHUNK = 3 * 4096;
  for (let start = 0; start < b.length; start += CHUNK) {
    const end = Math.min(start + CHUNK, b.length);
    let out = '';
    for (let i = start; i < end; i += 3) {
      const n = (b[i] << 16) | ((i + 1 < end ? b[i + 1] : 0) << 8) | (i + 2 < end ? b[i + 2] : 0);
      out += ALPHABET[n >> 18] + ALPHABET[(n >> 12) & 63]
        + (i + 1 < end ? ALPHABET[(n >> 6) & 63] : '=') + (i + 2 < end ? ALPHABET[n & 63] : '=');
    }
    parts.push(out);
  }
  return parts.join('');
}

// Strict Base64: groups of four alphabet characters, the last one optionally "xx==" or
// "xxx="; nothing else (no white space, no URL alphabet, no missing padding). The bits a
// padded group leaves over are ignored. `expectedLength` (optional) is the exact byte count.
export function fromBase64(value, expectedLength, label) {
  if (typeof value !== 'string' || value.length % 4 !== 0) throw new Error(encodingMessage(label));
  const len = value.length;
  const pad = len === 0 ? 0 : (value[len - 1] === '=' ? (value[len - 2] === '=' ? 2 : 1) : 0);
  const bytes = new Uint8Array((len / 4) * 3 - pad);
  let o = 0;
  for (let i = 0; i < len; i += 4) {
    const last = i + 4 === len;
    const data = last ? 4 - pad : 4;
    let n = 0;
    for (let k = 0; k < 4; k += 1) {
      const v = k < data ? sextet(value, i + k) : 0;
      if (v < 0) throw new Error(encodingMessage(label));
      n = (n << 6) | v;
    }
    bytes[o++] = n >> 16;
    if (data > 2) bytes[o++] = (n >> 8) & 255;
    if (data > 3) bytes[o++] = n & 255;
  }
  if (expectedLength !== undefined && expectedLength !== null && bytes.length !== expectedLength) {
    throw new Error(lengthMessage(label));
  }
  return bytes;
}

const associatedData = (purpose, iterations) => utf8.encode(`${AD_TAG}|v2|${purpose}|${iterations}`);

const gcm = (iv, additionalData) => (additionalData
  ? { name: 'AES-GCM', iv, tagLength: TAG_BYTES * 8, additionalData }
  : { name: 'AES-GCM', iv, tagLength: TAG_BYTES * 8 });

const randomBytes = (n) => globalThis.crypto.getRandomValues(new Uint8Array(n));

export async function encryptVault(data, passphrase, options = {}) {
  const purpose = options.purpose ?? 'vault';
  const allowLegacy = options.allowLegacyPassphrase === true;
  validatePassphrase(passphrase, allowLegacy);
  if (!PURPOSES.includes(purpose)) throw new Error(MSG.purpose);
  const salt = randomBytes(SALT_BYTES);
  const iv = randomBytes(IV_BYTES);
  const legacy = passphrase.length < MIN_PASSPHRASE_LENGTH;
  const iter = legacy ? LEGACY_ITERATIONS : CURRENT_ITERATIONS;
  const key = await deriveKey(passphrase, salt, iter);
  const plaintext = utf8.encode(JSON.stringify(data));
  if (legacy && purpose === 'projects') throw new Error(MSG.legacyProjects);
  const ad = legacy ? null : associatedData(purpose, iter);
  const ct = new Uint8Array(await subtle().encrypt(gcm(iv, ad), key, plaintext));
  const common = { salt: toBase64(salt), iv: toBase64(iv), ct: toBase64(ct) };
  const envelope = legacy
    ? { v: 1, alg: ALG, iter, ...common }
    : { v: 2, alg: ALG, kdf: 'PBKDF2', hash: 'SHA-256', iter, purpose, ...common };
  return JSON.stringify(envelope);
}

// The envelope's members checked in order, before any key is derived: a hostile file
// cannot ask for an unbounded iteration count.
function readEnvelope(text, purpose) {
  let env;
  try {
    env = JSON.parse(text);
  } catch {
    throw new Error(MSG.format);
  }
  if (env === null || typeof env !== 'object' || Array.isArray(env)
    || (env.v !== 1 && env.v !== 2) || env.alg !== ALG) {
    throw new Error(MSG.format);
  }
  const { iter } = env;
  if (!Number.isSafeInteger(iter) || iter < MIN_ITERATIONS || iter > MAX_ITERATIONS) {
    throw new Error(MSG.unsafe);
  }
  if (env.v === 1 && iter !== LEGACY_ITERATIONS) throw new Error(MSG.legacyParams);
  if (env.v === 2 && (iter !== CURRENT_ITERATIONS || env.purpose !== purpose
    || !PURPOSES.includes(env.purpose))) {
    throw new Error(MSG.otherPurpose);
  }
  const salt = fromBase64(env.salt, SALT_BYTES, 'salt');
  const iv = fromBase64(env.iv, IV_BYTES, 'IV');
  const ct = fromBase64(env.ct, undefined, 'ciphertext');
  if (ct.length < TAG_BYTES) throw new Error(MSG.truncated);
  return { v: env.v, iter, salt, iv, ct };
}

export async function decryptVault(envelopeText, passphrase, options = {}) {
  const purpose = options.purpose ?? 'vault';
  validatePassphrase(passphrase, true);
  const env = readEnvelope(envelopeText, purpose);
  const key = await deriveKey(passphrase, env.salt, env.iter);
  const ad = env.v === 2 ? associatedData(purpose, env.iter) : null;
  try {
    const plain = await subtle().decrypt(gcm(env.iv, ad), key, env.ct);
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
  } catch {
    throw new Error(MSG.decrypt);
  }
}

export const DEMO_PAYEES = Object.freeze([
  { id: 'p1', group: 'Payroll', name: 'AVERY HOLLOWAY', routing: '021000021', account: '000123456789',
    amount: '2450.75', type: 'credit', receiverId: 'EMP0001', addenda: '' },
  { id: 'p2', group: 'Payroll', name: 'DANIEL OKAFOR', routing: '111000614', account: '9876543210',
    amount: '1983.20', type: 'credit', receiverId: 'EMP0002', addenda: '' },
  { id: 'p3', group: 'Payroll', name: 'PRIYA NATARAJAN', routing: '321070780', account: '55500011',
    amount: '3125.00', type: 'savings credit', receiverId: 'EMP0003', addenda: '' },
  { id: 'p4', group: 'Vendors', name: 'GLOBEX SUPPLY CO', routing: '026009593', account: '7788990011',
    amount: '1250.00', type: 'credit', receiverId: 'INV-20931', addenda: 'INV 20931 NET30' },
].map(Object.freeze));

export const DEMO_ORIGINATORS = Object.freeze([
  { id: 'orig_chase', label: 'ACME Payroll (Chase Unbalanced)', destRouting: '021000021',
    destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
    companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
    balancedOffset: false, offsetRouting: '021000021', offsetAccount: '' },
  { id: 'orig_wf', label: 'ACME Vendors (Wells Fargo Balanced)', destRouting: '121000248',
    destName: 'WELLS FARGO BANK', originId: '1234567890', originName: 'ACME WIDGETS INC',
    companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'CCD', entryDesc: 'PURCHASE',
    balancedOffset: true, offsetRouting: '121000248', offsetAccount: '000999888777' },
].map(Object.freeze));
