// The browser build, played as a person on a phone would: Debian's chromium, headless, with a
// phone's screen (390x844 at pixel ratio 3) and touch. From the garage it starts career level 1
// and wins it with touches on the on-screen pedals, then reloads the page and finds the win and
// the dollars kept. Screenshots of the garage and the HUD go to OUT_DIR and must not be blank.
// Usage: node run.js BUILD_DIR [OUT_DIR]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve.js');

const build = process.argv[2];
const out = process.argv[3] || path.join(build, 'web-test');
// Every frame steps the game by this much, so touches land on the same frames on any machine,
// however slow its software renderer; the Low preset, as a phone without a fast GPU would
// pick, keeps each frame of the software renderer short.
const kArgs = ['--trace', '--fixed-dt', '0.0166667', '--set-pref', 'Quality=int:0'];
const kFrameTimeout = 20 * 60 * 1000;

// Where the controls are on this screen, in CSS pixels (the interface scales from its own
// layout to fit the screen, so they stay put for one screen size).
const kPlay = [339, 816];
const kCareer = [146, 441];
const kLevel1 = [89, 397];
const kGas = [357, 798];
const kHandbrake = [262, 813];
// Level 1 is a straight run into the bay 38 m ahead: the throttle held for 4.52 s, then the
// handbrake held, stops the car in it (4.45 s to 4.6 s do).
const kGasFrames = 271;

function fail(message) {
  throw new Error(message);
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-web-'));
  const server = await serve(build);
  const address = `http://127.0.0.1:${server.address().port}/`;
  console.log(`web test: serving ${build} at ${address}`);
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args,
    protocolTimeout: kFrameTimeout,
  });
  try {
    await play(browser, address);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function open(browser, address, extra) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
  // The game's frames come from animation frames: held at a chosen frame, they let a touch land
  // on exactly the frame meant, however slow or loaded the machine.
  await page.evaluateOnNewDocument(() => {
    const next = window.requestAnimationFrame.bind(window);
    window.kelvaroHoldAt = Infinity;
    window.kelvaroHeld = null;
    window.requestAnimationFrame = (callback) => next((time) => {
      if (typeof Module !== 'undefined' && (Module.kelvaroFrames || 0) >= window.kelvaroHoldAt) {
        window.kelvaroHeld = callback;
      } else {
        callback(time);
      }
    });
    window.kelvaroRelease = () => {
      const held = window.kelvaroHeld;
      window.kelvaroHeld = null;
      window.kelvaroHoldAt = Infinity;
      if (held) next(held);
    };
  });
  const query = [...kArgs, ...extra].map((a) => `arg=${encodeURIComponent(a)}`).join('&');
  const started = Date.now();
  await page.goto(`${address}?${query}`);
  const cdp = await page.target().createCDPSession();
  const frames = () => page.evaluate(() => Module.kelvaroFrames || 0);
  let finger = 0;
  const game = {
    page,
    lines,
    started,
    async until(pattern) {
      const deadline = Date.now() + kFrameTimeout;
      while (!lines.some((l) => pattern.test(l))) {
        const error = lines.find((l) => l.startsWith('page error'));
        if (error) fail(error);
        if (Date.now() > deadline) fail(`no "${pattern}" in the page's log:\n${lines.slice(-30).join('\n')}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async frame(count) {
      await page.waitForFunction((n) => (Module.kelvaroFrames || 0) >= n, { timeout: kFrameTimeout, polling: 10 }, count);
    },
    frames,
    async after(count) {
      await game.frame((await frames()) + count);
    },
    // Runs `action` once frame `count` (or the first after it) has run, the game held
    // meanwhile; the frame it ran at.
    async at(count, action) {
      await page.evaluate((n) => { window.kelvaroHoldAt = n; }, count);
      await page.waitForFunction(() => window.kelvaroHeld !== null, { timeout: kFrameTimeout, polling: 10 });
      const reached = await frames();
      await action();
      await page.evaluate(() => window.kelvaroRelease());
      return reached;
    },
    // One finger at a time; a new press is a new finger, as a person's would be.
    async touch(type, [x, y] = [0, 0]) {
      if (type === 'touchStart') finger++;
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: finger }] });
    },
    async tap(point) {
      const now = await frames();
      await game.at(now + 1, () => game.touch('touchStart', point));
      await game.at(now + 3, () => game.touch('touchEnd'));
    },
  };
  return game;
}

// A screenshot that shows something: many colours and some contrast, not one flat fill.
async function shoot(game, name) {
  const file = path.join(out, name);
  const picture = await game.page.screenshot({ encoding: 'base64' });
  fs.writeFileSync(file, Buffer.from(picture, 'base64'));
  const { colours, spread } = await game.page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const seen = new Set();
    let sum = 0, squares = 0, n = 0;
    for (let i = 0; i < pixels.length; i += 4 * 97) {
      seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      const y = 0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2];
      sum += y;
      squares += y * y;
      n++;
    }
    return { colours: seen.size, spread: Math.sqrt(squares / n - (sum / n) ** 2) };
  }, picture);
  console.log(`web test: ${name}: ${colours} colours, brightness spread ${spread.toFixed(1)}`);
  if (colours < 64 || spread < 10) fail(`${name} looks blank (${colours} colours, spread ${spread.toFixed(1)})`);
}

async function play(browser, address) {
  const game = await open(browser, address, []);
  await game.until(/first-frame Garage/);
  console.log(`web test: the garage after ${((Date.now() - game.started) / 1000).toFixed(1)} s`);
  await game.after(40);  // the banner and the fade-in settle
  await shoot(game, 'garage.png');
  // A picture without its labels still has colours: the font must have been found.
  const noFont = game.lines.find((l) => /No font for text/.test(l));
  if (noFont) fail(noFont);

  await game.tap(kPlay);
  await game.after(30);
  await game.tap(kCareer);
  await game.after(30);
  await game.tap(kLevel1);
  await game.until(/first-frame City/);
  // The level hands over the car after its fade-in.
  const cityFrame = await game.frames();
  const savesBefore = await game.page.evaluate(() => Module.kelvaroSavesWritten);
  const gasFrame = await game.at(cityFrame + 90, () => game.touch('touchStart', kGas));
  await game.frame(gasFrame + 30);
  await shoot(game, 'hud.png');
  // One finger lets go, another presses a frame later, as a person's would.
  await game.at(gasFrame + kGasFrames, () => game.touch('touchEnd'));
  await game.at(gasFrame + kGasFrames + 1, () => game.touch('touchStart', kHandbrake));
  // A car standing in the bay for a moment wins; the store is written back to the browser
  // after it.
  await game.after(150);
  await game.touch('touchEnd');
  await game.page.waitForFunction((n) => Module.kelvaroSavesWritten > n, { timeout: kFrameTimeout }, savesBefore);
  await game.after(30);
  await shoot(game, 'finished.png');
  await game.page.close();

  // A reload of the page: the game reads the saves back and lists them.
  const again = await open(browser, address, ['--frames', '3', '--dump-prefs']);
  await again.until(/^Dollars\t/);
  const stored = new Map(again.lines.filter((l) => l.split('\t').length === 3).map((l) => {
    const [key, , value] = l.split('\t');
    return [key, value];
  }));
  console.log(`web test: after the reload Completed0=${stored.get('Completed0')} Star0=${stored.get('Star0')} ` +
              `Dollars=${stored.get('Dollars')}`);
  if (stored.get('Completed0') !== '1') fail('level 1 is not kept as won after the reload');
  if (!(Number(stored.get('Dollars')) > 2000)) fail('the prize is not kept after the reload');
  await again.page.close();
  console.log('web test: passed');
}

main().catch((error) => {
  console.error(`web test: FAILED: ${error.message}`);
  process.exit(1);
});
