// Plays the whole game in Debian's chromium as a phone player would, with a finger: every
// press, tap, swipe and joystick drag of the playthrough replay (assets/replays/playthrough.json)
// is made as a touch where the player sees the thing, at the moment the replay makes it within
// its scene (on the game's own clock, so a slow software renderer does not put the play out of
// step). Level 1 is first lost and retried; midway the phone is turned to landscape and back,
// and the page is reloaded to see the progress kept. Screenshots of each step go to OUTDIR.
//
//   node tests/web/play.mjs [OUTDIR] [--size WxH]... [--from K] [--scenes N]
//
// Without --size it plays at 390 x 844 and 360 x 740 portrait and 844 x 390 landscape;
// --from K starts at the K-th scene of the replay (from a saved store), --scenes N stops
// after the N-th. Not part of scripts/test: a player's
// look at the game, whose screenshots are for a person to look at. It prints one line per
// scene and what looked wrong to the page itself (page errors, notices, scrolling, zoom,
// a context menu, sound that did not start after the first tap).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { chromiumPath, onPage, repo, screenPoint, startServer, trace } from './page.mjs';

const args = process.argv.slice(2);
let out = '/tmp/tapstory-play', lastScene = Infinity, firstScene = 1;
const sizes = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--size') {
    const [w, h] = args[++i].split('x').map(Number);
    sizes.push({ width: w, height: h });
  } else if (args[i] === '--from') {
    firstScene = Number(args[++i]);
  } else if (args[i] === '--scenes') {
    lastScene = Number(args[++i]);
  } else {
    out = args[i];
  }
}
if (!sizes.length) sizes.push({ width: 390, height: 844 }, { width: 360, height: 740 }, { width: 844, height: 390 });

const build = JSON.parse(readFileSync(join(repo, 'assets', 'build.json'), 'utf8')).scenes;
const replay = JSON.parse(readFileSync(join(repo, 'assets', 'replays', 'playthrough.json'), 'utf8'));

// The replay's scenes, each with its steps at times since its load, from the native run's trace
// (loads are what the steps' scenes are told by).
function segments() {
  const native = join(repo, 'build', 'release', 'tapstory');
  const traceFile = join(out, 'playthrough.native.jsonl');
  execFileSync(native, ['--headless', '--replay', 'assets/replays/playthrough.json', '--trace', traceFile],
               { cwd: repo, stdio: ['ignore', 'ignore', 'inherit'] });
  // Each scene with the store as it stood at its load, for --from (which can only start a
  // scene through its stored index, so a scene another script loaded goes on differently).
  const segs = [];
  const store = {};
  for (const e of readFileSync(traceFile, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))) {
    if (e.ev === 'store') store[e.key] = e.value;
    if (e.ev === 'load') segs.push({ scene: e.scene, name: e.name, rt: e.rt, store: { ...store, ScNo: e.scene }, steps: [] });
  }
  for (const step of replay.steps) {
    let k = 0;
    while (k + 1 < segs.length && segs[k + 1].rt <= step.at + 1e-9) ++k;
    segs[k].steps.push({ ...step, after: step.at - segs[k].rt });
  }
  // The boot scene loads before the page's trace begins, and passes on by itself.
  return segs.filter((seg) => seg.scene !== 0 || seg.steps.length);
}

// Active flags of a scene's objects, from its file, kept current from the trace's "active"
// events: whether a button can be pressed now.
class Shown {
  constructor(sceneIndex) {
    this.own = new Map();
    this.file = build[sceneIndex];
    const scene = JSON.parse(readFileSync(join(repo, 'assets', this.file), 'utf8'));
    const walk = (objects, parent) => {
      for (const o of objects || []) {
        const path = parent ? `${parent}/${o.name}` : o.name;
        this.own.set(path, o.active !== false);
        walk(o.children, path);
      }
    };
    walk(scene.objects, '');
  }
  apply(events) {
    for (const e of events) if (e.ev === 'active') this.own.set(e.obj, e.on);
  }
  visible(path) {
    const parts = path.split('/');
    for (let i = 1; i <= parts.length; ++i) if (this.own.get(parts.slice(0, i).join('/')) === false) return false;
    return this.own.has(path);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Player {
  constructor(page, cdp, size, dir) {
    this.page = page;
    this.cdp = cdp;
    this.size = size;
    this.dir = dir;
    this.shot = 0;
    this.seen = 0;  // trace lines already read
    this.loadCursor = 0;
    this.all = [];
    this.findings = [];
    const push = this.findings.push.bind(this.findings);
    this.findings.push = (f) => { console.log(`  FOUND ${f}`); return push(f); };
    this.stickDown = false;
  }
  async clock() {
    return this.page.evaluate(() => Module.ccall('tapstory_real_time', 'number', [], []));
  }
  // Trace lines since the last look, for the shown flags; loads are searched apart.
  async events() {
    this.all = await trace(this.page);
    const fresh = this.all.slice(this.seen);
    this.seen = this.all.length;
    return fresh;
  }
  async snap(what) {
    const name = `${String(++this.shot).padStart(3, '0')}-${what.replace(/[^A-Za-z0-9.-]+/g, '_')}.png`;
    await this.page.screenshot({ path: join(this.dir, name) });
  }
  at(point) {
    return onPage(point, this.size.width, this.size.height);
  }
  async touch(type, point) {
    const p = point && this.at(point);
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  }
  async tapAt(point) {
    await this.touch('touchStart', point);
    await sleep(60);
    await this.touch('touchEnd');
  }
  // Waits for the game's clock to reach `rt` seconds of the run.
  async until(rt) {
    for (;;) {
      const now = await this.clock();
      if (now >= rt) return;
      await sleep(Math.min(200, Math.max(5, (rt - now) * 1000 - 10)));
    }
  }
  // The next load of scene `index` after the last one found; gives its event.
  async loadOf(index, timeout = 60000) {
    const start = Date.now();
    for (;;) {
      await this.events();
      for (let k = this.loadCursor; k < this.all.length; ++k) {
        const e = this.all[k];
        if (e.ev !== 'load') continue;
        this.loadCursor = k + 1;
        if (e.scene !== index) {
          this.findings.push(`scene ${e.scene} (${e.name}) loaded where scene ${index} was expected`);
          continue;
        }
        this.shown = new Shown(index);
        this.shown.apply(this.all.slice(k + 1));
        return e;
      }
      if (Date.now() - start > timeout) throw new Error(`scene ${index} did not load`);
      await sleep(50);
    }
  }
  async waitShown(path, timeout = 20000) {
    const start = Date.now();
    for (;;) {
      this.shown.apply(await this.events());
      if (this.shown.visible(path)) return;
      if (Date.now() - start > timeout) throw new Error(`${path} was not shown`);
      await sleep(30);
    }
  }
  async press(path) {
    await this.waitShown(path);
    await this.tapAt(screenPoint(this.shown.file, path));
  }
  async tapObject(path) {
    const where = await this.page.evaluate((p) => Module.ccall('tapstory_screen_point', 'string', ['string'], [p]), path);
    if (!where) {
      this.findings.push(`${path}: not on the screen to tap`);
      return;
    }
    const [x, y] = where.split(' ').map(Number);
    await this.tapAt({ x, y });
  }
  async step(s, joystick) {
    if (s.press) return this.press(s.press);
    if (s.tap) return this.tapObject(s.tap);
    if (s.tapAt) return this.tapAt({ x: s.tapAt[0], y: s.tapAt[1] });
    if (s.key) return this.page.keyboard.press(s.key.length === 1 ? `Key${s.key}` : s.key);
    if (s.pointer) {
      const type = { down: 'touchStart', move: 'touchMove', up: 'touchEnd' }[s.pointer];
      return this.touch(type, s.pointer === 'up' ? null : { x: s.x, y: s.y });
    }
    if (s.stick) {
      const [h, v] = s.stick;
      if (h === 0 && v === 0) {
        if (this.stickDown) await this.touch('touchEnd');
        this.stickDown = false;
        return;
      }
      const to = { x: joystick.x + h * joystick.r, y: joystick.y + v * joystick.r };
      if (!this.stickDown) {
        await this.touch('touchStart', joystick);
        this.stickDown = true;
        // A finger slides out to its place.
        for (let i = 1; i <= 4; ++i)
          await this.touch('touchMove', { x: joystick.x + (to.x - joystick.x) * i / 4, y: joystick.y + (to.y - joystick.y) * i / 4 });
      } else {
        await this.touch('touchMove', to);
      }
      return;
    }
    if (s.call) this.findings.push(`skipped a step no player can make: call ${s.call}`);
  }
  // What a page must not do under a finger: scroll, zoom, select, open a menu.
  async pageState(what) {
    const s = await this.page.evaluate(() => ({
      scrollX: window.scrollX, scrollY: window.scrollY,
      zoom: window.visualViewport ? window.visualViewport.scale : 1,
      selection: String(window.getSelection()),
      canvas: (() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.width, r.height]; })(),
      audio: typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none',
    }));
    if (s.scrollX || s.scrollY) this.findings.push(`${what}: the page scrolled to ${s.scrollX}, ${s.scrollY}`);
    if (Math.abs(s.zoom - 1) > 1e-3) this.findings.push(`${what}: the page zoomed to ${s.zoom}`);
    if (s.selection) this.findings.push(`${what}: text selected: ${s.selection}`);
    if (s.canvas[0] !== this.size.width || s.canvas[1] !== this.size.height)
      this.findings.push(`${what}: the canvas is ${s.canvas.join(' x ')} on a ${this.size.width} x ${this.size.height} page`);
    return s;
  }
}

async function play(browser, size, segs) {
  const dir = join(out, `${size.width}x${size.height}`);
  mkdirSync(dir, { recursive: true });
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await context.addInitScript(() => { window.tapstoryTrace = []; });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const p = new Player(page, cdp, size, dir);
  page.on('pageerror', (e) => p.findings.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') p.findings.push(`console: ${m.text()}`); });

  const t0 = Date.now();
  await page.goto(process.env.TAPSTORY_URL);
  await p.snap('opened');  // what shows while the game loads
  const joystickRect = screenPoint('scenes/chase.json', 'Canvas/Joystick');
  const joystick = { ...joystickRect, r: 160 };

  // The long press the page must not answer with a menu, a double tap that must not zoom.
  const menu = await page.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('canvas').dispatchEvent(e);
    return e.defaultPrevented;
  });
  if (!menu) p.findings.push('a long press (contextmenu) on the canvas is not taken: the browser may open its menu');

  if (firstScene > 1) {
    await page.evaluate((s) => localStorage.setItem('tapstory.progress', JSON.stringify(s)), segs[firstScene - 1].store);
    await page.reload();
  }
  let n = 0;
  for (const seg of segs) {
    if (++n > lastScene) break;
    if (n < firstScene) continue;
    let load;
    try {
      load = await p.loadOf(seg.scene, n === 1 ? 60000 : 25000);
    } catch {
      // The last scene was not finished by the replay's moves (a step no player can make):
      // go on as a returning player would, from the saved scene.
      p.findings.push(`scene ${seg.scene} (${seg.name}) was not reached by play: started from the store`);
      await page.evaluate((s) => localStorage.setItem('tapstory.progress', JSON.stringify({ ...JSON.parse(localStorage.getItem('tapstory.progress') || '{}'), ScNo: s })), seg.scene);
      await page.reload();
      p.seen = 0;
      p.loadCursor = 0;
      load = await p.loadOf(seg.scene);
    }
    if (n === 1) {
      console.log(`  first frame of level 1 ${(Date.now() - t0) / 1000} s after opening the page`);
      const audio = (await p.pageState('before the first tap')).audio;
      await p.snap('level1-start');
      // A double tap and a long press on the chat, where no button is: nothing may zoom,
      // select or open a menu.
      const empty = { x: 540, y: 1100 };
      await p.tapAt(empty);
      await sleep(90);
      await p.tapAt(empty);
      await sleep(400);
      await p.pageState('a double tap');
      await page.evaluate(() => { window.menus = 0; document.addEventListener('contextmenu', (e) => { if (!e.defaultPrevented) ++window.menus; }); });
      await p.touch('touchStart', empty);
      await sleep(1200);
      await p.touch('touchEnd');
      await p.pageState('a long press');
      if (await page.evaluate(() => window.menus)) p.findings.push('a long press opened the browser menu');
      // A lost level first: the third answer, then Retry.
      await p.press('Canvas/Phone/Buttons1/Answer3');
      const after = (await p.pageState('after the first tap')).audio;
      console.log(`  sound: ${audio} before the first tap, ${after} after it`);
      if (after !== 'running') p.findings.push(`sound did not start after the first tap (${after})`);
      await p.waitShown('Canvas/Lose');
      await sleep(600);
      await p.snap('level1-lost');
      await p.press('Canvas/Lose/Retry');
      const again = await p.loadOf(seg.scene);
      await play1(p, seg, again, joystick);
      continue;
    }
    if (seg.name === 'house') {  // turned to landscape while the story plays, then back
      await sleep(1500);
      p.size = { width: size.height, height: size.width };
      await page.setViewportSize(p.size);
      await sleep(800);
      await p.snap('turned');
      await p.pageState('turned');
      await sleep(1500);
      p.size = size;
      await page.setViewportSize(size);
      await sleep(500);
      await p.snap('turned-back');
    }
    if (seg.name === 'level3' && !p.reloaded && firstScene === 1) {  // progress kept across a reload
      p.reloaded = true;
      const saved = await page.evaluate(() => localStorage.getItem('tapstory.progress'));
      await page.reload();
      p.seen = 0;
      p.loadCursor = 0;
      const resumed = await p.loadOf(seg.scene);
      await sleep(800);
      await p.snap('reloaded');
      console.log(`  reloaded with ${saved}: resumed at scene ${resumed.scene} (${resumed.name})`);
      await play1(p, seg, resumed, joystick);
      continue;
    }
    await play1(p, seg, load, joystick);
  }
  await p.pageState('the end');
  await p.snap('end');
  console.log(`${size.width} x ${size.height}: ${n - 1} scenes in ${((Date.now() - t0) / 1000).toFixed(0)} s, ${p.shot} screenshots in ${dir}`);
  await context.close();
}

// One scene of the replay, its steps at their times since the scene's load.
async function play1(p, seg, load, joystick) {
  console.log(`  scene ${seg.scene} ${seg.name}: ${seg.steps.length} steps`);
  await p.until(load.rt + 1.0);
  await p.snap(`${seg.name}-start`);
  let lastShot = load.rt;
  for (const s of seg.steps) {
    const at = load.rt + s.after;
    await p.until(at);
    try {
      await p.step(s, joystick);
    } catch (e) {
      p.findings.push(`${seg.name}: ${JSON.stringify(s)}: ${e.message}`);
    }
    // Not every finger move: a picture a second at most while swiping, each press and tap.
    if (!s.pointer || at - lastShot > 1.0) {
      await sleep(250);
      await p.snap(`${seg.name}-${s.press || s.tap || s.key || (s.stick && 'stick') || 'swipe'}`.replace(/\//g, '.'));
      lastShot = at;
    }
    await p.pageState(`${seg.name} ${JSON.stringify(s)}`);
  }
  await sleep(1200);
  await p.snap(`${seg.name}-done`);
}

mkdirSync(out, { recursive: true });
const segs = segments();
const server = await startServer();
process.env.TAPSTORY_URL = server.url;
const { chromium } = await import('playwright-core');
// As a player's browser: sound waits for a gesture (no autoplay flag).
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
                                        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                                               '--autoplay-policy=user-gesture-required'] });
try {
  for (const size of sizes) await play(browser, size, segs);
} finally {
  await browser.close();
  server.stop();
}
