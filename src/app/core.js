// The page's handle on the core modules: one object with every binding the
// screens use (record layouts, code tables, the analysis, the tools, the repair).
import * as layouts from '../core/layouts.js';
import * as codes from '../core/codes.js';
import * as ach from '../core/ach.js';
import * as tools from '../core/ach-tools.js';
import * as repair from '../core/repair.js';

export const core = Object.freeze({ ...layouts, ...codes, ...ach, ...tools, ...repair });
