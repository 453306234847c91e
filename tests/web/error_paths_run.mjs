// The browser build's download and storage failures in headless Chromium, as the native client's are tested:
// once Earth is opened its tiles fail by HTTP errors, then by aborted connections, then by answers that never
// come (the requests' timeout), then the network goes away in the middle of downloads; then the tiles are
// served and the globe must show them, and last the browser's storage refuses the write-back as a full disk
// would. Writes what each phase saw to OUT/results.json; the end-to-end test around it judges it.
//
//   node error_paths_run.mjs --url http://127.0.0.1:PORT/ --out DIR --lat DEG --lon DEG --hue DEG [--query Q]
//
// Exit code 0 when every phase ran, 1 when one could not (its "failure" says which), 2 for bad arguments.
import {mkdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {centreOf, groundShare, launch, parseArguments, phonePage, shoot, showsTheGround, sleep, STEP_TIMEOUT_MS,
        storageState, tapWhenShown} from './page_driver.mjs';
import {findShown, tap, uiTree, waitFor} from './page_ui.mjs';

const options = parseArguments(process.argv.slice(2), ['url', 'out', 'lat', 'lon', 'hue']);
if (!options) {
  console.error('usage: node error_paths_run.mjs --url URL --out DIR --lat DEG --lon DEG --hue DEG [--query Q] [--chromium PATH]');
  process.exit(2);
}
mkdirSync(options.out, {recursive: true});

// How long each failing phase goes on once its failure was seen: long enough for several retries.
const PHASE_MS = 2000;
const results = {phases: {}, console: [], pageErrors: [], tileRequests: {}};
const started = Date.now();
const log = (text) => console.log(`error_paths_run: ${text} at ${((Date.now() - started) / 1000).toFixed(1)} s`);

const LAYER_TILE = /^\/earth\/(rgb|normal|spec|night|clouds)\/side(\d)_/;
// How the tiles fail now: 'http' (500 and 404 by turns, in the order the tiles are first asked for, so both
// come whichever sides the place under the sun shows), 'abort', 'hang', or 'ok'. The planet menu's globe gets
// its tiles, so that no dialog stands over the menu.
let mode = 'ok';
let offline = false;
let phase = null;
const held = [];
const httpStatus = new Map();

function consoleSince(index, part) {
  return results.console.slice(index).some((line) => line.includes(part));
}

async function dialogTitle(page) {
  const tree = await uiTree(page);
  const box = tree && findShown(tree, 'MessageBox');
  const title = box && findShown(box, 'TitleText');
  return title ? title.text : null;
}

// Closes a shown dialog ("Network Issue" says Ok), so that the next failure may show its own.
async function closeDialog(page) {
  if (await dialogTitle(page)) {
    await tapWhenShown(page, 'MessageBox/DefaultButton', 5000).catch(() => null);
    await sleep(300);
  }
}

// One failing phase: `mode` from its start, until `seen` holds, then PHASE_MS more.
async function failingPhase(page, name, tileMode, seen, timeoutMs) {
  mode = tileMode;
  const from = results.console.length;
  phase = results.phases[name] = {counts: {}, startMs: Date.now() - started};
  log(`phase ${name}`);
  await waitFor(`${name}: the failure in the log`, async () => (seen(from) ? true : undefined), timeoutMs, 200);
  phase.seenAfterMs = Date.now() - started - phase.startMs;
  phase.networkIssue = await waitFor(`${name}: the Network Issue dialog`, async () => {
    const title = await dialogTitle(page);
    return title === 'Network Issue' ? true : undefined;
  }, 10000, 200).catch(() => false);
  await sleep(PHASE_MS);
  phase.maxPerTile = Math.max(0, ...Object.values(phase.counts));
  phase.tiles = Object.keys(phase.counts).length;
  await shoot(page, options.out, name);
  await closeDialog(page);
  await shoot(page, options.out, name + '-closed');
}

const browser = await launch(options.chromium);
let failure = null;
let page = null;
try {
  page = await phonePage(browser, options.url, options.lat, options.lon);
  page.on('console', (m) => results.console.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => results.pageErrors.push(String(e)));
  // A full disk for the browser's storage: while the flag is up every write into IndexedDB is refused as
  // the browser refuses one over its quota.
  await page.evaluateOnNewDocument(() => {
    window.planetStoreFull = false;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function(...args) {
      if (window.planetStoreFull) {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      return put.apply(this, args);
    };
  });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    const layer = LAYER_TILE.exec(path);
    if (!layer) {
      request.continue();
      return;
    }
    results.tileRequests[path] = (results.tileRequests[path] || 0) + 1;
    if (phase) {
      phase.counts[path] = (phase.counts[path] || 0) + 1;
      if (offline) {
        phase.whileOffline = (phase.whileOffline || 0) + 1;
      }
    }
    if (mode === 'http') {
      if (!httpStatus.has(path)) {
        httpStatus.set(path, httpStatus.size % 2 === 0 ? 500 : 404);
      }
      const status = httpStatus.get(path);
      request.respond({status, contentType: 'text/plain', body: status === 500 ? 'broken\n' : 'missing\n'});
    } else if (mode === 'abort') {
      request.abort('connectionrefused');
    } else if (mode === 'hang') {
      held.push(request);
    } else {
      request.continue();
    }
  });

  await page.goto(options.url + (options.query ? '?' + options.query : ''), {waitUntil: 'load'});
  await tapWhenShown(page, 'DefaultButton');
  // The answer is taken a frame or more later; until then the download question still reads as a dialog to
  // close below, and a second tap there would land on the planet menu that replaces it.
  await waitFor('the download question answered',
                async () => ((await dialogTitle(page)) === 'NOTE' ? undefined : true), STEP_TIMEOUT_MS, 100);
  // Tapped until the menu goes: a tap in the menu's first moments is not taken, and the Earth behind the
  // menu already failed to load, so a Network Issue dialog may stand over it.
  let menuSeen = false;
  await waitFor('Earth opened from the planet menu', async () => {
    const tree = await uiTree(page);
    const button = tree && findShown(tree, 'Earth/NormalModeButton');
    menuSeen = menuSeen || Boolean(button);
    if (menuSeen && !button) {
      return true;
    }
    if (tree && findShown(tree, 'MessageBox')) {
      await closeDialog(page);
    } else if (button && button.rect) {
      await sleep(500);
      await tap(page, button);
      await sleep(1000);
    }
    return undefined;
  }, STEP_TIMEOUT_MS);
  log('Earth opened');

  await failingPhase(page, 'http', 'http',
                     (from) => consoleSince(from, 'HTTP error 500') && consoleSince(from, 'HTTP error 404'), 90000);
  await failingPhase(page, 'abort', 'abort', (from) => consoleSince(from, "Couldn't connect to server"), 90000);
  // The tiles' requests time out after 20 s.
  await failingPhase(page, 'timeout', 'hang', (from) => consoleSince(from, 'Operation timed out after'), 90000);

  // Downloads under way when the network goes: held, then dropped as a lost connection drops them.
  mode = 'hang';
  phase = results.phases.offline = {counts: {}, startMs: Date.now() - started};
  log('phase offline');
  const heldBefore = held.length;
  await waitFor('offline: a download under way', async () => (held.length > heldBefore ? true : undefined),
                90000, 100);
  offline = true;
  await page.setOfflineMode(true);
  for (const request of held.splice(0)) {
    await request.abort('internetdisconnected').catch(() => null);
  }
  const went = Date.now();
  phase.noticedAfterMs = await waitFor('offline: the viewer noticing', async () => {
    const tree = await uiTree(page);
    return tree && findShown(tree, 'ConnectionIssueButton') ? Date.now() - went : undefined;
  }, 10000, 100).catch(() => -1);
  phase.whileOffline = 0;
  await sleep(PHASE_MS);
  phase.tilesWhileOffline = phase.whileOffline;
  await closeDialog(page);

  // Back online with the tiles served: the globe shows them and they are stored.
  offline = false;
  await page.setOfflineMode(false);
  mode = 'ok';
  phase = results.phases.recovered = {counts: {}, startMs: Date.now() - started};
  log('phase recovered');
  const before = await storageState(page);
  // The ancestors' textures kept from before the failures may cover the view at once, so the phase also
  // waits for a tile of its own to be stored.
  const centre = await waitFor('recovered: the streamed globe and a tile stored', async () => {
    await closeDialog(page);
    const {image} = await shoot(page, options.out, 'recovered-globe');
    const c = centreOf(image);
    const stored = (await storageState(page)).cacheBytes > before.cacheBytes;
    return stored && showsTheGround(c, options.hue) && groundShare(image, options.hue) > 0.9 ? c : undefined;
  }, 120000, 1000);
  phase.centre = centre;
  phase.connectionIssueShown = findShown(await uiTree(page), 'ConnectionIssueButton') !== null;
  phase.cacheBytesBefore = before.cacheBytes;
  phase.cacheBytes = (await storageState(page)).cacheBytes;

  // The browser's storage full: the write-back fails, is kept for later, and the page runs on.
  phase = results.phases.storeFull = {counts: {}, startMs: Date.now() - started};
  log('phase store full');
  await page.evaluate(() => {
    window.planetStoreFull = true;
    Module.persistentStorage.changed();
    Module.persistentStorage.flush();
  });
  phase.failed = await waitFor('store full: the failed write-back', async () => {
    const state = await storageState(page);
    return state.lastError.includes('Quota') && !state.idle ? state : undefined;
  }, 30000, 200).catch((e) => ({error: String(e)}));
  const frameBefore = (await uiTree(page)).frame;
  await sleep(2000);
  phase.framesWhileFull = (await uiTree(page)).frame - frameBefore;
  // Nothing changes meanwhile: what failed must still be waiting to be written.
  await page.evaluate(() => {
    window.planetStoreFull = false;
    Module.persistentStorage.flush();
  });
  phase.after = await waitFor('store full: written back once there is room', async () => {
    const state = await storageState(page);
    return state.idle ? state : undefined;
  }, 30000, 200).catch((e) => ({error: String(e)}));
  phase.dialogTitle = await dialogTitle(page);
  results.logText = await page.evaluate(() => Module.downloadLog());
} catch (e) {
  failure = String(e && e.stack ? e.stack : e);
  results.failure = failure;
  console.error('error_paths_run: ' + failure);
} finally {
  if (results.logText === undefined && page) {
    results.logText = await page.evaluate(() => Module.downloadLog()).catch((e) => String(e));
  }
  results.totalMs = Date.now() - started;
  results.maxPerTile = Math.max(0, ...Object.values(results.tileRequests));
  writeFileSync(join(options.out, 'results.json'), JSON.stringify(results, null, 2));
  await browser.close();
}
process.exit(failure ? 1 : 0);
