// The circles of a directed graph (a Map from each node to the nodes it
// points at), shared by the import check of the page and the include check of
// the core.

// Tarjan's strongly connected components, iteratively (no deep recursion).
export function components(graph) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const out = [];
  for (const start of graph.keys()) {
    if (index.has(start)) continue;
    const work = [[start, 0]];
    index.set(start, next);
    low.set(start, next++);
    stack.push(start);
    onStack.add(start);
    while (work.length) {
      const top = work[work.length - 1];
      const [node, i] = top;
      const edges = graph.get(node);
      if (i < edges.length) {
        top[1] += 1;
        const to = edges[i];
        if (!index.has(to)) {
          index.set(to, next);
          low.set(to, next++);
          stack.push(to);
          onStack.add(to);
          work.push([to, 0]);
        } else if (onStack.has(to)) {
          low.set(node, Math.min(low.get(node), index.get(to)));
        }
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(node)));
      }
      if (low.get(node) === index.get(node)) {
        const group = [];
        let m;
        do {
          m = stack.pop();
          onStack.delete(m);
          group.push(m);
        } while (m !== node);
        out.push(group);
      }
    }
  }
  return out;
}

// One circle inside a group: a shortest way back from its first module to itself.
export function circleThrough(graph, group) {
  const members = new Set(group);
  const first = [...group].sort()[0];
  const from = new Map([[first, null]]);
  const queue = [first];
  while (queue.length) {
    const node = queue.shift();
    for (const to of graph.get(node)) {
      if (!members.has(to)) continue;
      if (to === first) {
        const path = [first];
        for (let n = node; n !== first; n = from.get(n)) path.splice(1, 0, n);
        return [...path, first];
      }
      if (!from.has(to)) {
        from.set(to, node);
        queue.push(to);
      }
    }
  }
  return [first, first];
}

// One circle through each group of nodes that reach one another (a node
// pointing at itself counts), each as the list of nodes from its first back to it.
export function circlesOf(graph) {
  return components(graph)
    .filter((g) => g.length > 1 || graph.get(g[0]).includes(g[0]))
    .map((g) => circleThrough(graph, g));
}
