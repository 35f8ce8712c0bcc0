// The "Bank & Batch Settings" fields of the CSV converter. Their ids, widths
// and defaults (in index.html) are shared with the vault, which reads and
// writes the same fields; this module reads them into a GeneratorConfig and
// runs the preset list and the balancing switch.
import { BANK_PRESETS } from '../../core/ach-tools.js';
import { $, esc } from '../dom.js';

// Each text field's id and the GeneratorConfig member it feeds, in screen order.
export const SETTINGS_FIELDS = Object.freeze([
  ['cfgDestRouting', 'destRouting'],
  ['cfgDestName', 'destName'],
  ['cfgOriginId', 'originId'],
  ['cfgOriginName', 'originName'],
  ['cfgCompanyName', 'companyName'],
  ['cfgCompanyId', 'companyId'],
  ['cfgSec', 'secCode'],
  ['cfgDesc', 'entryDesc'],
  ['cfgEffDate', 'effectiveDate'],
  ['cfgOffsetRouting', 'offsetRouting'],
  ['cfgOffsetAccount', 'offsetAccount'],
]);

const DAY_MS = 86400000;

// The settings as they stand, values unchanged (untrimmed).
export function readConfig() {
  const config = { balancedOffset: $('cfgBalanced').checked };
  for (const [id, key] of SETTINGS_FIELDS) config[key] = $(id).value;
  return config;
}

// The offset fields show exactly while the switch is ticked.
function showOffsetFields() {
  $('offsetFields').hidden = !$('cfgBalanced').checked;
}

// A preset writes the destination, the offset routing and the switch; a key the
// table lacks changes nothing.
function applyPreset(key) {
  const preset = Object.hasOwn(BANK_PRESETS, key) ? BANK_PRESETS[key] : null;
  if (!preset) return false;
  $('cfgDestRouting').value = preset.destRouting;
  $('cfgDestName').value = preset.destName;
  $('cfgOffsetRouting').value = preset.destRouting;
  $('cfgBalanced').checked = preset.balancedOffset;
  showOffsetFields();
  return true;
}

// Fills the preset list, sets the default effective date (the UTC calendar
// date one day after `now`) and runs `onChange` after every change of a setting.
export function wireSettings(onChange, now = Date.now()) {
  $('csvPreset').innerHTML = Object.entries(BANK_PRESETS)
    .map(([key, p]) => `<option value="${esc(key)}">${esc(p.label)}</option>`).join('');
  $('cfgEffDate').value = new Date(now + DAY_MS).toISOString().slice(0, 10);
  $('csvPreset').addEventListener('change', () => {
    if (applyPreset($('csvPreset').value)) onChange();
  });
  $('cfgBalanced').addEventListener('change', () => {
    showOffsetFields();
    onChange();
  });
  for (const [id] of SETTINGS_FIELDS) $(id).addEventListener('input', onChange);
}
