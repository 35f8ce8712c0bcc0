// The one shape of a subscription to a state module: the module keeps a
// listener list, hands out its subscribe (which answers the function that ends
// that subscription) and tells the listeners of each change it makes.
//
//   listenerList()      a new, empty list with
//     subscribe(fn)     adds fn; answers unsubscribe(), which removes this one
//                       subscription (a second call does nothing)
//     notify(...args)   calls every listener with args, in the order of subscription;
//                       one added or removed meanwhile counts from the next notification
//     settle(...args)   calls them as notify does and answers a promise that settles when
//                       every listener's answer has; a listener's failure is its own
//                       to report and keeps no other from running

export function listenerList() {
  const entries = [];
  const current = () => entries.map((entry) => entry.fn);
  return Object.freeze({
    subscribe(fn) {
      const entry = { fn };
      entries.push(entry);
      return () => {
        const i = entries.indexOf(entry);
        if (i >= 0) entries.splice(i, 1);
      };
    },
    notify(...args) {
      for (const fn of current()) fn(...args);
    },
    settle(...args) {
      return Promise.allSettled(current().map(async (fn) => fn(...args)));
    },
  });
}
