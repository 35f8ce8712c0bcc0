// WebKitWebDriver for the window benchmarks: started in `cwd` with the
// program's data and cache kept under `dataRoot`, on a free port, and waited
// for until it answers.
//   const { driver, wd } = await startWebDriver(cwd, dataRoot)
//     `wd(method, url, body)`: one WebDriver command; answers its value,
//     throws on an error status. `driver`: the process, to kill when done.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import {
  TEST_HOOK_PAGE, freePort, pageScript, waitFor, webDriverCommand,
} from '../shell/tests/webdriver-harness.mjs';

export async function startWebDriver(cwd, dataRoot) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    cwd,
    env: {
      ...process.env,
      QUILLMERE_WEBDRIVER: '1',
      XDG_DATA_HOME: join(dataRoot, 'data'),
      XDG_CACHE_HOME: join(dataRoot, 'cache'),
      MESA_SHADER_CACHE_DISABLE: 'true',
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const base = `http://127.0.0.1:${port}`;
  const wd = (method, url, body) => webDriverCommand(base, method, url, body);
  await waitFor(() => wd('GET', '/status').then((v) => v.ready !== undefined, () => false), 'WebKitWebDriver');
  return { driver, wd };
}

// Runs `fn` (with `fnArgs`) in the page of WebDriver session `sessionId`,
// awaited there, and answers its value; a throw in the page throws here.
export function inPageOf(wd, sessionId) {
  return async (fn, ...fnArgs) => {
    const out = await wd('POST', `/session/${sessionId}/execute/async`, { script: pageScript(fn), args: fnArgs });
    if ('thrown' in out) throw new Error(`in the page: ${out.thrown}`);
    return out.value;
  };
}

// Loads the program's page again with the test hook's flag and waits until the
// hook is there: the window serves the page's modules joined into one file, so
// the probes reach them through the hook (an import would make new ones).
export async function pageWithTestHook(wd, sessionId) {
  const inPage = inPageOf(wd, sessionId);
  await wd('POST', `/session/${sessionId}/url`, { url: TEST_HOOK_PAGE });
  await waitFor(async () => (await inPage(() => typeof window.testHook).catch(() => '')) === 'object',
    'the test hook', 60000);
}
