// What the browser tests and the browser benchmark share: scripts/web's server, Debian's
// chromium with the flags its software WebGL 2 needs, the game's trace read from the page,
// and points of the 1080 x 1920 screen mapped onto the page as the game's letterbox does.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const chromiumPath = '/usr/bin/chromium';
// ANGLE on SwiftShader is the software WebGL 2 that works headless (--use-gl=swiftshader
// gives a lost context).
export const chromiumArgs = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                             '--autoplay-policy=no-user-gesture-required'];

export async function launch() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts scripts/web on a free port (it builds first when needed) and gives the URL it prints.
export async function startServer() {
  const port = await freePort();
  const child = spawn(join(repo, 'scripts', 'web'), [String(port)], {
    cwd: repo, stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('scripts/web printed no URL:\n' + output)), 240000);
    const take = (chunk) => {
      output += chunk;
      const m = output.match(/http:\/\/localhost:\d+\//);
      if (m) {
        clearTimeout(timer);
        resolve(m[0]);
      }
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.once('exit', (code) => reject(new Error(`scripts/web exited (${code}):\n${output}`)));
  });
  // The server answers once it listens; the URL is printed just before.
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) break;
    } catch { /* not listening yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { url, stop: () => { try { process.kill(-child.pid); } catch { /* gone */ } } };
}

// A phone in portrait: a touch screen, 412 x 915 CSS pixels at two device pixels each.
export const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// Collects the game's trace lines in window.tapstoryTrace from the page's start.
export async function traced(context) {
  await context.addInitScript(() => { window.tapstoryTrace = []; });
}

export async function trace(page) {
  return (await page.evaluate(() => window.tapstoryTrace)).map((l) => JSON.parse(l));
}

// Waits until a trace event matches every key of `pattern`; gives it.
export async function waitForEvent(page, pattern, timeout = 30000) {
  const handle = await page.waitForFunction((p) => {
    for (const line of window.tapstoryTrace || []) {
      const e = JSON.parse(line);
      if (Object.keys(p).every((k) => e[k] === p[k])) return e;
    }
    return null;
  }, pattern, { timeout, polling: 20 });
  return handle.jsonValue();
}

// The centre of an overlay object's ScreenRect in a scene file, on the reference screen.
export function screenPoint(sceneFile, path) {
  const scene = JSON.parse(readFileSync(join(repo, 'assets', sceneFile), 'utf8'));
  let objects = scene.objects, object = null;
  for (const name of path.split('/')) {
    object = (objects || []).find((o) => o.name === name);
    if (!object) throw new Error(`${sceneFile}: no object ${path}`);
    objects = object.children;
  }
  const rect = object.components.find((c) => c.type === 'ScreenRect');
  return { x: rect.position[0], y: rect.position[1] };
}

// Where a point of the reference screen (origin bottom-left) lies on a page of this size
// (CSS pixels, origin top-left): the largest centred 9:16 rectangle, as viewer/Letterbox.
export function onPage(point, width, height) {
  const scale = Math.min(width / 1080, height / 1920);
  const w = Math.max(1, Math.round(1080 * scale)), h = Math.max(1, Math.round(1920 * scale));
  const x0 = Math.floor((width - w) / 2), y0 = Math.floor((height - h) / 2);
  return { x: x0 + (point.x * w) / 1080, y: height - (y0 + (point.y * h) / 1920) };
}

export function haveChromium() {
  return existsSync(chromiumPath);
}
