// The browser build's figures beside the desktop build's, on this machine: download sizes, page
// load to the garage's first frame, and frame times of the garage and career level 1 in
// headless chromium (390x844 at pixel ratio 3) and in the desktop build at the same pixel size.
// Usage: node bench.js BUILD_WEB_DIR DESKTOP_BINARY [FRAMES]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve.js');

const [build, desktop, framesArg] = process.argv.slice(2);
const frames = String(framesArg || 120);

function size(name) {
  const bytes = fs.readFileSync(path.join(build, name));
  return `${name} ${(bytes.length / 1048576).toFixed(2)} MiB (${(zlib.gzipSync(bytes).length / 1048576).toFixed(2)} MiB gzipped)`;
}

function stats(lines) {
  const line = lines.find((l) => l.startsWith('stats:')) || '';
  const field = (name) => (line.match(new RegExp(`${name}=([0-9.]+)`)) || [])[1];
  return `wall_ms_mean=${field('wall_ms_mean')} cpu_ms_mean=${field('cpu_ms_mean')} wall_ms_p99=${field('wall_ms_p99')}`;
}

async function main() {
  console.log(`download: ${size('kelvaro-parking.wasm')}, ${size('kelvaro-parking.data')}, ${size('kelvaro-parking.js')}`);
  const server = await serve(build);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-bench-'));
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
                                           args, protocolTimeout: 30 * 60 * 1000 });
  const run = async (extra, until) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const started = Date.now();
    await page.goto(`${address}?${extra.map((a) => `arg=${encodeURIComponent(a)}`).join('&')}`);
    while (!lines.some((l) => until.test(l))) await new Promise((r) => setTimeout(r, 20));
    const seconds = (Date.now() - started) / 1000;
    await page.close();
    return { lines, seconds };
  };
  try {
    // The boot scene shows for two seconds of its own before the garage.
    const load = await run(['--trace'], /first-frame Garage/);
    console.log(`page load to the garage's first frame: ${load.seconds.toFixed(1)} s (of which 2 s is the boot scene's own)`);
    for (const scene of ['Garage', 'City']) {
      const web = await run(['--scene', scene, '--frames', frames, '--stats'], /^stats:/);
      const native = execFileSync(desktop, ['--scene', scene, '--frames', frames, '--stats', '--window', '1170x2532',
                                            '--prefs', path.join(profile, 'desktop.db')],
                                  { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' } });
      console.log(`${scene} (${frames} frames, 1170x2532): browser ${stats(web.lines)}; ` +
                  `desktop ${stats(native.toString().split('\n'))}`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
