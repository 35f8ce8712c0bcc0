// The one set of generator settings: the "Bank & Batch Settings" that the CSV
// screen shows and edits, that the vault's origination profiles write and are
// saved from, that the vault's batches generate with, and that locking the
// vault blanks in part. Screens read and change them here, never through
// another screen's fields; the CSV screen draws them after every change.
//
//   generatorSettings()          a GeneratorConfig of the settings as they stand
//                                (texts as typed, untrimmed; balancedOffset true or false)
//   changeSettings(values, how)  takes the members of `values` that are settings
//                                and tells the listeners; `how` says what changed them:
//                                'typed' (the CSV screen's own fields), 'applied'
//                                (a profile or a preset: the CSV preview runs again),
//                                'blanked' (the vault locked: the preview stays as it was)
//   onSettingsChange(fn)         fn({ how }) after every change, in the order of subscription;
//                                answers the function that ends the subscription
//   profileSettings(profile)     the settings an origination profile writes
//   settingsOfProfile()          the settings a saved profile takes: all but the
//                                effective date, texts trimmed
//   presetSettings(key)          what a bank preset writes (destination, the offset's
//                                routing and the balancing switch), or null for a key
//                                the presets lack; the wizard's preset list writes the same
//   defaultEffectiveDate(now)    the first banking day after the local date of `now`
//                                (no Saturday, Sunday or Federal Reserve holiday), YYYY-MM-DD
//   SEC_CHOICES                  the SEC codes the settings offer, with their labels
import { nextBankingDay } from '../../core/banking-days.js';
import { BANK_PRESETS } from '../../core/generator.js';
import { listenerList } from './listeners.js';

export const SEC_CHOICES = Object.freeze([
  Object.freeze({ code: 'PPD', label: 'PPD · Payroll' }),
  Object.freeze({ code: 'CCD', label: 'CCD · Vendor' }),
  Object.freeze({ code: 'WEB', label: 'WEB · Internet' }),
]);

// The text members, in the order of the CSV screen's fields.
export const TEXT_SETTINGS = Object.freeze(['destRouting', 'destName', 'originId', 'originName', 'companyName',
  'companyId', 'secCode', 'entryDesc', 'effectiveDate', 'offsetRouting', 'offsetAccount']);

export function defaultEffectiveDate(now = new Date()) {
  return nextBankingDay(now);
}

const settings = {
  destRouting: '021000021',
  destName: 'JPMORGAN CHASE',
  originId: '1234567890',
  originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC',
  companyId: '1234567890',
  secCode: 'PPD',
  entryDesc: 'PAYROLL',
  effectiveDate: defaultEffectiveDate(),
  balancedOffset: false,
  offsetRouting: '021000021',
  offsetAccount: '',
};

const listeners = listenerList();

export function generatorSettings() {
  return { ...settings };
}

export const onSettingsChange = listeners.subscribe;

// An SEC code the settings do not offer reads as empty, which the generator
// takes as PPD.
const secOf = (code) => (SEC_CHOICES.some((c) => c.code === code) ? code : '');

export function changeSettings(values, how) {
  for (const member of TEXT_SETTINGS) {
    if (Object.hasOwn(values, member)) settings[member] = String(values[member] ?? '');
  }
  settings.secCode = secOf(settings.secCode);
  if (Object.hasOwn(values, 'balancedOffset')) settings.balancedOffset = values.balancedOffset === true;
  listeners.notify({ how });
}

// A profile member that is absent writes an empty text; an empty SEC code,
// description or offset routing takes its default.
export function profileSettings(profile) {
  const text = (member) => String(profile[member] ?? '');
  const values = {};
  for (const member of TEXT_SETTINGS) if (member !== 'effectiveDate') values[member] = text(member);
  values.secCode = text('secCode') || 'PPD';
  values.entryDesc = text('entryDesc') || 'PAYROLL';
  values.offsetRouting = text('offsetRouting') || text('destRouting');
  values.balancedOffset = profile.balancedOffset === true;
  return values;
}

export function settingsOfProfile() {
  const values = {};
  for (const member of TEXT_SETTINGS) if (member !== 'effectiveDate') values[member] = settings[member].trim();
  values.balancedOffset = settings.balancedOffset;
  return values;
}

export function presetSettings(key) {
  const preset = Object.hasOwn(BANK_PRESETS, key) ? BANK_PRESETS[key] : null;
  if (!preset) return null;
  return {
    destRouting: preset.destRouting,
    destName: preset.destName,
    offsetRouting: preset.destRouting,
    balancedOffset: preset.balancedOffset,
  };
}
