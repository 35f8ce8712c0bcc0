// Parts of the inspector drawn into the elements already there: the raw
// view's rows and the record detail. What to draw is described as plain data:
// a string for a text node, or { tag, attrs: { name: value }, kids: [...] }
// for an element. Drawing brings the existing elements to that description,
// touching only what differs (a text's data, an attribute, a child of another
// kind), so that a jump to a distant line reuses the nodes it leaves instead
// of building new ones for the collector to clear later.

// The element's attributes made those of `attrs` (others removed). Read by
// name: the element's `attributes` would make a node for each.
function patchAttrs(el, attrs) {
  for (const name of el.getAttributeNames()) if (!Object.hasOwn(attrs, name)) el.removeAttribute(name);
  for (const name in attrs) {
    if (el.getAttribute(name) !== attrs[name]) el.setAttribute(name, attrs[name]);
  }
}

function made(desc) {
  return typeof desc === 'string' ? document.createTextNode(desc) : patchElement(document.createElement(desc.tag), desc);
}

// Whether `node` can be brought to `desc` in place.
function fits(node, desc) {
  if (typeof desc === 'string') return node.nodeType === Node.TEXT_NODE;
  return node.nodeType === Node.ELEMENT_NODE && node.localName === desc.tag;
}

// Brings the children of `parent` to `kids` (descriptions); `parent` itself
// stays as it is.
export function patchChildren(parent, kids) {
  let node = parent.firstChild;
  for (const desc of kids) {
    if (node && fits(node, desc)) {
      if (typeof desc === 'string') {
        if (node.data !== desc) node.data = desc;
      } else {
        patchElement(node, desc);
      }
      node = node.nextSibling;
    } else {
      parent.insertBefore(made(desc), node);
    }
  }
  while (node) {
    const next = node.nextSibling;
    node.remove();
    node = next;
  }
}

// Brings `el` (an element of the description's tag) to `desc`; gives `el`.
// An input shows the value its description gives, edited since or not.
export function patchElement(el, desc) {
  patchAttrs(el, desc.attrs);
  if (desc.tag === 'input' && el.value !== (desc.attrs.value ?? '')) el.value = desc.attrs.value ?? '';
  patchChildren(el, desc.kids);
  return el;
}

// Makes `rows` (elements) the children of `container`, in that order, moving
// only those out of place; children not among them are removed. Gives the set
// of the rows.
export function placeRows(container, rows) {
  const kept = new Set(rows);
  for (const el of [...container.children]) if (!kept.has(el)) el.remove();
  let at = container.firstElementChild;
  for (const el of rows) {
    if (el === at) at = at.nextElementSibling;
    else container.insertBefore(el, at);
  }
  return kept;
}

// Draws `rows` ([key, description] pairs, each description an element whose
// attribute `attr` is its key) as the children of `container`, in that
// order. A row already drawn under its key is brought up to date where it
// stands; a new key takes an element of a row no longer drawn (never the one
// with the keyboard focus, which leaves with its row as it would if drawn
// anew), else a new element. The row with the keyboard focus has it again
// after the rows are put in order, when it is still drawn.
export function patchRows(container, rows, attr) {
  const focused = document.activeElement;
  const focusRow = container.contains(focused) ? focused.closest(`[${attr}]`) : null;
  const wanted = new Set(rows.map(([key]) => String(key)));
  const old = new Map();
  const spare = [];
  for (const el of container.children) {
    const key = el.getAttribute(attr);
    if (wanted.has(key)) old.set(key, el);
    else if (el !== focusRow) spare.push(el);
  }
  const next = rows.map(([key, desc]) => {
    const el = old.get(String(key)) ?? spare.find((s) => s.localName === desc.tag);
    if (!el) return made(desc);
    if (!old.has(String(key))) spare.splice(spare.indexOf(el), 1);
    return patchElement(el, desc);
  });
  const kept = placeRows(container, next);
  if (focusRow && kept.has(focusRow) && !container.contains(document.activeElement)) {
    focusRow.focus({ preventScroll: true });
  }
}
