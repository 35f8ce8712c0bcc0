// What the browser benchmarks read about Chromium's processes from /proc: this
// node process's descendants, a process's memory, and the memory of the page's
// renderer process among them.
import { readFileSync, readdirSync } from 'node:fs';

// The processes below `root` (the browser playwright started and its children).
export function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // The command name may hold spaces and parentheses: the parent id follows the last ')'.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  const out = [];
  for (let queue = [root]; queue.length;) {
    for (const pid of children.get(queue.shift()) ?? []) {
      out.push(pid);
      queue.push(pid);
    }
  }
  return out;
}

// A field of /proc/<pid>/status given in kB (VmRSS, VmHWM, ...), 0 when absent.
export function statusKb(pid, field) {
  const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : 0;
}

// { pid, rssKb, hwmKb } of the largest page renderer this process started (not
// the browser's own interface or an extension): VmRSS now and VmHWM, the peak
// resident size over the process's life.
export function rendererMemory() {
  const renderers = [];
  for (const pid of descendants(process.pid)) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmd.includes('--type=renderer') && !/--(top-chrome-webui|extension-process)/.test(cmd)) {
        renderers.push({ pid, rssKb: statusKb(pid, 'VmRSS'), hwmKb: statusKb(pid, 'VmHWM') });
      }
    } catch {
      // the process ended while we looked
    }
  }
  renderers.sort((a, b) => b.rssKb - a.rssKb);
  return renderers[0];
}
