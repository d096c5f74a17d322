import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('.', import.meta.url));
const rootDir = fileURLToPath(new URL('..', import.meta.url));

// The interface is built into web/dist and embedded into the executable; the core
// serves it from memory, so every path is relative to the document.
export default defineConfig({
  root: webDir,
  base: './',
  define: { __VELDO_VERSION__: JSON.stringify(process.env.npm_package_version ?? '1.122.0') },
  resolve: { alias: { '@root': rootDir } },
  // Module screens live outside web/ (core/*/web, stock/web, ...): JSX is Preact's everywhere.
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: process.env.VELDO_WEB_DIST ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { fs: { allow: [rootDir] } },
  test: {
    root: rootDir,
    include: ['web/src/**/*.test.ts', '{core/*,stock,history,sales,hall,accounting,crm,cloud}/web/**/*.test.ts'],
    exclude: ['**/node_modules/**'],
  },
});
