// The browser build in Debian's headless chromium, played as on a phone: touches on the
// canvas, progress kept across a reload, and what the page says when the browser falls short.
// Run by tests/web/run (scripts/test).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launch, onPage, phone, repo, screenPoint, startServer, trace, traced, waitForEvent } from './page.mjs';

const shots = join(repo, 'build', 'web', 'test');
mkdirSync(shots, { recursive: true });

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

async function tap(page, sceneFile, path) {
  const { width, height } = phone.viewport;
  const p = onPage(screenPoint(sceneFile, path), width, height);
  await page.touchscreen.tap(p.x, p.y);
}

// Level 1 from its start to its win panel, by one touch on the winning answer.
async function winLevel1(page) {
  await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: true });
  await tap(page, 'scenes/level1.json', 'Canvas/Phone/Buttons1/Answer1');
  await waitForEvent(page, { ev: 'active', obj: 'Canvas/Win', on: true });
}

const notice = (page) => page.locator('#notice');

describe('the game on a phone', () => {
  it('plays level 1 by touch, saves on Continue and resumes there after a reload', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'text', obj: 'Canvas/LevelText', text: 'LEVEL 1' });
    await winLevel1(page);
    await page.screenshot({ path: join(shots, 'level1-win.png') });

    // One tap is one press: the browser's mouse emulation of the touch adds none.
    const presses = (await trace(page)).filter((e) => e.ev === 'input' && e.kind === 'pointer');
    assert.deepEqual(presses.map((e) => e.action), ['down', 'up']);

    await tap(page, 'scenes/level1.json', 'Canvas/Win/Continue');
    await waitForEvent(page, { ev: 'load', scene: 2 });
    const saved = await page.evaluate(() => localStorage.getItem('tapstory.progress'));
    assert.deepEqual(JSON.parse(saved), { LNo: 2, ScNo: 2 });

    await page.reload();
    await waitForEvent(page, { ev: 'load', scene: 2 });
    await waitForEvent(page, { ev: 'text', obj: 'Canvas/LevelText', text: 'LEVEL 2' });
    await page.screenshot({ path: join(shots, 'level2-resumed.png') });
    assert.equal(await notice(page).isVisible(), false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('with two fingers, only the first one down presses', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: true });
    const { width, height } = phone.viewport;
    const answer = onPage(screenPoint('scenes/level1.json', 'Canvas/Phone/Buttons1/Answer1'), width, height);
    const empty = onPage({ x: 540, y: 1100 }, width, height);  // the chat, no button there
    const cdp = await context.newCDPSession(page);
    const touch = (type, ...points) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([p, id]) => ({ x: p.x, y: p.y, id })) });
    const answered = async () => (await trace(page)).some(
      (e) => e.ev === 'active' && e.obj === 'Canvas/Phone/Buttons1' && e.on === false);

    // A second finger tapping the answer while the first rests elsewhere answers nothing...
    await touch('touchStart', [empty, 0]);
    await touch('touchStart', [empty, 0], [answer, 1]);
    await touch('touchEnd', [empty, 0]);
    await touch('touchEnd');
    await page.waitForTimeout(300);
    assert.equal(await answered(), false);
    // ...and the first finger's tap on the answer counts whatever a second one does meanwhile.
    await touch('touchStart', [answer, 2]);
    await touch('touchStart', [answer, 2], [empty, 3]);
    await touch('touchEnd', [answer, 2]);
    await touch('touchEnd');
    await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: false });
    const presses = (await trace(page)).filter((e) => e.ev === 'input' && e.kind === 'pointer');
    assert.deepEqual(presses.map((e) => e.action), ['down', 'up', 'down', 'up']);
    await context.close();
  });

  it('opens no browser menu on a long press or a right click on the game', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'text', obj: 'Canvas/LevelText', text: 'LEVEL 1' });
    const shown = await page.evaluate(() => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
      return document.getElementById('canvas').dispatchEvent(e);
    });
    assert.equal(shown, false, 'the canvas lets the browser open its menu');
    await context.close();
  });

  // Headless chromium lets sound start unasked, so the phone's rule is played by a stand-in
  // context that stays suspended until resumed from the end of a touch.
  it('starts suspended sound from a tap, and from each tap while it stays suspended', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: true });
    await page.evaluate(() => {
      window.resumedIn = [];
      const stand = { state: 'suspended', resume() { window.resumedIn.push(window.event && window.event.type); } };
      AL.currentCtx.audioCtx = stand;
    });
    const { width, height } = phone.viewport;
    const empty = onPage({ x: 540, y: 1100 }, width, height);  // the chat, no button there
    await page.touchscreen.tap(empty.x, empty.y);
    await page.touchscreen.tap(empty.x, empty.y);
    const resumed = await page.evaluate(() => window.resumedIn);
    assert.ok(resumed.filter((t) => t === 'touchend').length >= 2, `resumed in ${JSON.stringify(resumed)}`);
    await context.close();
  });

  it('asks for the phone upright in the bar beside the game when held sideways, and only then', async () => {
    const cases = [
      [{ ...phone, viewport: { width: 844, height: 390 } }, true],
      [phone, false],
      [{ viewport: { width: 1280, height: 720 } }, false],  // a desktop window: wide is normal
    ];
    for (const [options, expected] of cases) {
      const context = await browser.newContext(options);
      const page = await context.newPage();
      await page.goto(server.url);
      const hint = page.locator('#upright');
      assert.equal(await hint.isVisible(), expected, JSON.stringify(options.viewport));
      if (expected) {
        const box = await hint.boundingBox();
        const { width, height } = options.viewport;
        assert.ok(box.x + box.width <= onPage({ x: 0, y: 0 }, width, height).x + 0.5, 'the hint covers the game');
        assert.ok(box.width >= 100);
      }
      await context.close();
    }
  });

  it('answers a mouse click, and a press dragged off the answer answers nothing; keys reach the game', async () => {
    const context = await browser.newContext({ ...phone, hasTouch: false, isMobile: false });
    await traced(context);
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: true });
    const { width, height } = phone.viewport;
    const answer = onPage(screenPoint('scenes/level1.json', 'Canvas/Phone/Buttons1/Answer1'), width, height);
    await page.mouse.move(answer.x, answer.y);
    await page.mouse.down();
    await page.mouse.move(answer.x, answer.y - 200, { steps: 4 });
    await page.mouse.up();
    await page.waitForTimeout(300);
    assert.equal((await trace(page)).some((e) => e.ev === 'active' && e.obj === 'Canvas/Phone/Buttons1' && !e.on), false);
    await page.mouse.click(answer.x, answer.y);
    await waitForEvent(page, { ev: 'active', obj: 'Canvas/Phone/Buttons1', on: false });
    await page.keyboard.press('KeyV');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Control+KeyR');  // the browser's, not the game's
    await waitForEvent(page, { ev: 'input', kind: 'key', key: 'Left' });
    const keys = (await trace(page)).filter((e) => e.ev === 'input' && e.kind === 'key').map((e) => e.key);
    assert.deepEqual(keys, ['V', 'Left']);
    await context.close();
  });
});

// The first scene of the build with an on-screen joystick: {index, file, at} or null.
function joystickScene() {
  const build = JSON.parse(readFileSync(join(repo, 'assets', 'build.json'), 'utf8'));
  for (const [index, file] of build.scenes.entries()) {
    const scene = JSON.parse(readFileSync(join(repo, 'assets', file), 'utf8'));
    const find = (objects, parent) => {
      for (const o of objects || []) {
        const path = parent ? `${parent}/${o.name}` : o.name;
        if ((o.components || []).some((c) => c.type === 'Joystick')) return path;
        const inner = find(o.children, path);
        if (inner) return inner;
      }
      return null;
    };
    const path = find(scene.objects, '');
    if (path) return { index, file, path };
  }
  return null;
}

describe('the chase on a phone', () => {
  const chase = joystickScene();
  it('a finger dragged on the joystick walks the player', { skip: !chase && 'no scene of the build has a joystick' }, async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    await context.addInitScript((index) => localStorage.setItem('tapstory.progress', JSON.stringify({ ScNo: index })), chase.index);
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'load', scene: chase.index });
    const { width, height } = phone.viewport;
    const centre = screenPoint(chase.file, chase.path);
    const from = onPage(centre, width, height), to = onPage({ x: centre.x, y: centre.y + 140 }, width, height);
    const cdp = await context.newCDPSession(page);
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    await touch('touchStart', from);
    for (let i = 1; i <= 8; ++i) await touch('touchMove', { x: from.x, y: from.y + ((to.y - from.y) * i) / 8 });
    await waitForEvent(page, { ev: 'bool', obj: 'Player', name: 'walk', on: true }, 5000);
    await touch('touchEnd');
    await waitForEvent(page, { ev: 'bool', obj: 'Player', name: 'walk', on: false }, 5000);
    await context.close();
  });
});

describe('when the browser falls short', () => {
  it('says in the page that WebGL 2 is missing', async () => {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForLoadState('load');
    await assert.doesNotReject(page.getByText('needs WebGL 2').waitFor({ timeout: 5000 }));
    await context.close();
  });

  it('plays on in memory, with one line on the page, when storage is refused', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    await context.addInitScript(() => {
      Storage.prototype.setItem = () => { throw new DOMException('denied', 'SecurityError'); };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await waitForEvent(page, { ev: 'text', obj: 'Canvas/LevelText', text: 'LEVEL 1' });
    await assert.doesNotReject(notice(page).waitFor({ state: 'visible', timeout: 5000 }));
    assert.match(await notice(page).innerText(), /local storage.*kept in memory/);
    await context.close();
  });

  it('keeps progress in memory, with one line on the page, when storage is full', async () => {
    const context = await browser.newContext(phone);
    await traced(context);
    await context.addInitScript(() => {
      Storage.prototype.setItem = function (key) {
        if (key === 'tapstory.progress') throw new DOMException('full', 'QuotaExceededError');
      };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await winLevel1(page);
    assert.equal(await notice(page).isVisible(), false);
    await tap(page, 'scenes/level1.json', 'Canvas/Win/Continue');
    await waitForEvent(page, { ev: 'text', obj: 'Canvas/LevelText', text: 'LEVEL 2' });
    assert.match(await notice(page).innerText(), /cannot save progress.*full.*kept in memory/);
    await context.close();
  });
});

// One engine, one physics: a replay traces the same bytes in the page as natively, and ends
// in the same state (the dump: every object's world placement, every described field).
describe('a replay in the browser and natively', () => {
  const native = join(repo, 'build', 'release', 'tapstory');
  const replays = readdirSync(join(repo, 'assets', 'replays')).filter((f) => f.endsWith('.json')).sort();
  for (const file of replays) {
    const name = file.replace(/\.json$/, '');
    it(`${name}: the same trace and the same end`, { skip: !existsSync(native) && 'build/release/tapstory is not built' }, async () => {
      const traceFile = join(shots, `${name}.native.jsonl`), dumpFile = join(shots, `${name}.native.dump.json`);
      execFileSync(native, ['--headless', '--replay', join('assets', 'replays', file), '--trace', traceFile,
                            '--dump', dumpFile], { cwd: repo, stdio: ['ignore', 'ignore', 'pipe'] });
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${server.url}?replay=${encodeURIComponent(name)}`);
      const run = await (await page.waitForFunction(() => window.tapstoryReplay, null, { timeout: 120000 })).jsonValue();
      await context.close();
      assert.equal(run.code, 0);
      for (const [what, got, file] of [['trace', run.trace, traceFile], ['dump', run.dump, dumpFile]]) {
        const expected = readFileSync(file, 'utf8');
        assert.ok(expected.length > 0, `the native ${what} is empty`);
        if (got !== expected) {
          const a = got.split('\n'), b = expected.split('\n');
          const i = a.findIndex((line, k) => line !== b[k]);
          assert.fail(`${what}, line ${i + 1} differs:\n  browser: ${a[i]}\n  native:  ${b[i]}`);
        }
      }
    });
  }
});
