// The browser build's figures in Debian's headless chromium (software WebGL 2: ANGLE on
// SwiftShader): node bench/web/browser-bench.mjs (after scripts/setup; it builds through
// scripts/web).
//
//   load    page load to the first frame drawn of scene 1 (navigation start to the end of
//           that frame's draw calls, performance.now()), fresh storage each time
//   size    the wasm file and the packed assets, as served and gzip -9
//   frame   level 1 eight seconds in (the state RendererBench draws natively) at 540 x 960,
//           drawn without advancing the game: ms per frame, each frame waited for (a pixel
//           read back), and frames back to back with one wait at the end
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, onPage, repo, screenPoint, startServer, traced, waitForEvent } from '../../tests/web/page.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const site = join(repo, 'build', 'web', 'site');

const server = await startServer();
const browser = await launch();
try {
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true });
    const page = await context.newPage();
    await page.goto(server.url);
    const ms = await (await page.waitForFunction(() => window.tapstoryFirstFrame && window.tapstoryFirstFrame[1],
                                                  null, { timeout: 30000, polling: 10 })).jsonValue();
    loads.push(ms);
    await context.close();
  }
  console.log(`load   first frame of scene 1: median ${median(loads).toFixed(0)} ms, ` +
              `range ${Math.min(...loads).toFixed(0)}-${Math.max(...loads).toFixed(0)} ms (${loads.length} loads)   goal <= 1500 ms`);

  for (const file of ['tapstory.wasm', 'tapstory.data', 'tapstory.js']) {
    const bytes = readFileSync(join(site, file));
    console.log(`size   ${file.padEnd(14)} ${(bytes.length / 1e6).toFixed(2)} MB, gzip -9 ` +
                `${(gzipSync(bytes, { level: 9 }).length / 1e6).toFixed(2)} MB` +
                (file.endsWith('.wasm') ? '   goal <= 3 MB compressed' : ''));
  }

  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true });
  await traced(context);
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: true });
  const at = onPage(screenPoint('scenes/level1.json', 'Canvas/Phone/Buttons1/Answer1'), 540, 960);
  await page.touchscreen.tap(at.x, at.y);
  // The press lands about 1.5 s into the level, as RendererBench's; 8 s in is 6.5 s later.
  await page.waitForTimeout(6500);
  // Native and browser frames measured in turns, so that both see the same load on a shared
  // machine; the ratio is of the medians.
  const nativeBench = join(repo, 'build', 'release', 'bench', 'RendererBench');
  const nativeFrame = () => {
    if (!existsSync(nativeBench)) return null;
    const out = join(repo, 'build', 'web', 'native-frame.json');
    execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24 -noreset', nativeBench,
      '--benchmark_filter=Render/1', '--benchmark_repetitions=5', `--benchmark_out=${out}`,
      '--benchmark_out_format=json'], { stdio: 'ignore' });
    // Its aggregates may hold NaN, which JSON has no word for.
    const runs = JSON.parse(readFileSync(out, 'utf8').replace(/\bNaN\b/g, 'null')).benchmarks.filter((b) => b.run_type === 'iteration');
    return median(runs.map((b) => b.real_time));
  };
  const browserFrame = async (each) => {
    const frames = [];
    for (let i = 0; i < 9; ++i) {
      frames.push(await page.evaluate((e) => Module.ccall('tapstory_render_bench', 'number', ['number', 'number'], [40, e]), each));
    }
    return median(frames);
  };
  const rows = [];
  for (let round = 0; round < 5; ++round) {
    rows.push({ each: await browserFrame(1), backToBack: await browserFrame(0), native: nativeFrame() });
  }
  for (const r of rows) {
    console.log(`frame  level 1 at 540 x 960: browser ${r.each.toFixed(2)} ms each to the pixels, ` +
                `${r.backToBack.toFixed(2)} ms back to back; native ` +
                (r.native === null ? 'not built (build/release/bench/RendererBench)' :
                  `${r.native.toFixed(2)} ms (llvmpipe, glFinish each frame): ${(r.each / r.native).toFixed(2)} x / ` +
                  `${(r.backToBack / r.native).toFixed(2)} x`));
  }
  const measured = rows.filter((r) => r.native !== null);
  if (measured.length) {
    console.log(`frame  median of the rounds' ratios: ${median(measured.map((r) => r.each / r.native)).toFixed(2)} x each ` +
                `to the pixels, ${median(measured.map((r) => r.backToBack / r.native)).toFixed(2)} x back to back   goal <= 2 x native`);
  }
  await context.close();
} finally {
  await browser.close();
  server.stop();
}
