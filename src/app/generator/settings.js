// The "Bank & Batch Settings" card of the CSV converter: the view of the one
// set of generator settings (state/settings.js). It draws them after every
// change, whoever made it, takes what the user types into them, and runs the
// preset list and the balancing switch.
import { BANK_PRESETS } from '../../core/generator.js';
import { $, esc } from '../dom.js';
import {
  changeSettings, generatorSettings, onSettingsChange, presetSettings, SEC_CHOICES,
} from '../state/settings.js';

// Each text field's id and the GeneratorConfig member it shows, in screen order.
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

// The settings as they stand, values unchanged (untrimmed).
export function readConfig() {
  return generatorSettings();
}

// The offset fields show exactly while the switch is ticked.
function showOffsetFields() {
  $('offsetFields').hidden = !$('cfgBalanced').checked;
}

function drawSettings() {
  const settings = generatorSettings();
  for (const [id, member] of SETTINGS_FIELDS) $(id).value = settings[member];
  $('cfgBalanced').checked = settings.balancedOffset;
  showOffsetFields();
}

// The card as it stands, taken into the settings: what the user typed, and
// what the fields hold besides.
export function takeFields() {
  const values = { balancedOffset: $('cfgBalanced').checked };
  for (const [id, member] of SETTINGS_FIELDS) values[member] = $(id).value;
  changeSettings(values, 'typed');
}

// Fills the preset and SEC lists, draws the settings and runs `onChange` after
// every change of a setting, except the vault's blanking on lock (the preview
// then still describes the values from before it).
export function wireSettings(onChange) {
  $('csvPreset').innerHTML = Object.entries(BANK_PRESETS)
    .map(([key, p]) => `<option value="${esc(key)}">${esc(p.label)}</option>`).join('');
  $('cfgSec').innerHTML = SEC_CHOICES.map((c) => `<option value="${esc(c.code)}">${esc(c.label)}</option>`).join('');
  drawSettings();
  onSettingsChange(({ how }) => {
    if (how === 'typed') return;
    drawSettings();
    if (how === 'applied') onChange();
  });
  // A key the presets lack changes nothing.
  $('csvPreset').addEventListener('change', () => {
    const preset = presetSettings($('csvPreset').value);
    if (preset) changeSettings(preset, 'applied');
  });
  $('cfgBalanced').addEventListener('change', () => {
    showOffsetFields();
    takeFields();
    onChange();
  });
  for (const [id] of SETTINGS_FIELDS) {
    $(id).addEventListener('input', () => {
      takeFields();
      onChange();
    });
  }
}
