// The project store (state/projects.js), as the wizard's benchmark reaches it.
export * from '../state/projects.js';
