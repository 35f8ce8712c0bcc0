// Draws that a change of the loaded file leaves for its end. A change made by
// an editing control (change.js) redraws every part of the inspector when the
// workspace tells of it, then ends where its control wants (the record
// detail's save selects its line in the raw view again). A part that would be
// drawn over, or hidden, by that end asks to be drawn once the change has
// ended, and checks then whether it still needs to be. Outside such a change
// a part is drawn at once.
let pending = null;   // key -> draw, while a change is under way
let tabAtEnd = false; // the change under way ends by showing a tab of its own

// Runs `work` (the change and its end) and then the draws it left, in the
// order first asked; gives what `work` gives. `showsTab`: the change's end
// shows a tab of its own (the record detail's save shows the raw view).
export function withDrawsAtEnd(work, { showsTab = false } = {}) {
  if (pending) return work();
  pending = new Map();
  tabAtEnd = showsTab;
  try {
    return work();
  } finally {
    const draws = pending;
    pending = null;
    tabAtEnd = false;
    for (const draw of draws.values()) draw(true);
  }
}

// Whether the change under way ends by showing a tab of its own: the tab a
// load opens would be hidden again before it is painted, and laying it out
// and back costs a redraw of both.
export function endShowsTab() {
  return tabAtEnd;
}

// Runs `draw(true)` at the end of the change under way (once, for the last ask
// under `key`), or `draw(false)` at once when no change is under way.
export function drawAtEnd(key, draw) {
  if (pending) pending.set(key, draw);
  else draw(false);
}
