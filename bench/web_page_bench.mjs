// The page in headless Chromium: time from the start of loading to the first frame, and the mean frame time
// after it, as the host logs it. Frames are unthrottled (no vsync, no frame-rate cap).
//   node bench/web_page_bench.mjs URL FRAMES
// GLFLAG picks Chromium's GL (default SwiftShader; "--use-gl=egl" draws on the machine's Mesa).
// puppeteer-core is the browser test's (tests/web).
import { createRequire } from 'node:module';

const puppeteer = createRequire(new URL('../tests/web/package.json', import.meta.url))('puppeteer-core');

const url = process.argv[2];
const frames = Number(process.argv[3] || 600);
const gl = process.env.GLFLAG ? [process.env.GLFLAG] : ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // Long runs keep the page busy past the protocol's default wait.
  protocolTimeout: 0,
  args: ['--no-sandbox', ...gl, '--disable-gpu-vsync', '--disable-frame-rate-limit', '--window-size=1280,720'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(url + (url.includes('?') ? '&' : '?') + 'frames=' + frames, { waitUntil: 'load' });
  await page.waitForFunction('window.planetExitCode !== undefined', { timeout: 600000 });
  console.log('first frame: ' + Math.round(await page.evaluate('window.planetFirstFrameMs')) + ' ms');
  const stopped = lines.find((l) => l.includes('stopped after'));
  console.log('browser: ' + (stopped || 'no stop line'));
} finally {
  await browser.close();
}
