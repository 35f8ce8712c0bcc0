// The add-row form of a payment list, shared by the vault's payees and the
// wizard's recipients: index.html holds its fields once (the template
// addRowForm); each form that uses it names, in data attributes, the prefix
// of its fields' ids (data-ids: "p" gives pName, pRouting, ...), the optional
// fields it shows (data-fields), the placeholders of the name and the amount
// and the text of its button.
import { $ } from './dom.js';

// Fills `form` with the template's fields, as its data attributes say.
export function buildAddRowForm(form) {
  const { ids, fields = '', name, amount, submit } = form.dataset;
  const shown = new Set(fields.split(/\s+/).filter(Boolean));
  const copy = $('addRowForm').content.cloneNode(true);
  for (const el of copy.querySelectorAll('[data-field]')) {
    if (el.hasAttribute('data-optional') && !shown.has(el.dataset.field)) {
      el.remove();
      continue;
    }
    el.id = `${ids}${el.dataset.field}`;
    el.removeAttribute('data-optional');
  }
  copy.querySelector('[data-field="Name"]').placeholder = name;
  copy.querySelector('[data-field="Amount"]').placeholder = amount;
  copy.querySelector('button[type="submit"]').textContent = submit;
  form.replaceChildren(copy);
}

// What the form holds, as typed: { name, routing, account, amount, type, id },
// with group and addenda when the form shows them.
export function readAddRowForm(form) {
  const values = {};
  for (const el of form.querySelectorAll('[data-field]')) {
    const field = el.dataset.field;
    values[field.charAt(0).toLowerCase() + field.slice(1)] = el.value;
  }
  return values;
}
