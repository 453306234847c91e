// The page's persistent-data folder (src/platform/io/persistent_storage.js) against a file system and a
// clock of the test's own: when it loads, when it writes back, and what it does when a write-back fails.
//
//   node --test tests/web/persistent_storage_test.mjs
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const SOURCE = readFileSync(
    join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'platform', 'io', 'persistent_storage.js'),
    'utf8');

// The script in a page of fakes: timers on a clock the test moves, write-backs the test completes.
function page({idbfs = true} = {}) {
  const p = {now: 0, timers: [], syncs: [], mounts: [], dependencies: 0, listeners: {}};
  p.Module = {};
  p.FS = {
    mkdirTree: () => {},
    mount: (type, options, folder) => p.mounts.push(folder),
    // populate: loading; otherwise a write-back, completed by the test.
    syncfs: (populate, done) => p.syncs.push({populate, done}),
  };
  const context = {
    Module: p.Module,
    FS: p.FS,
    addRunDependency: () => ++p.dependencies,
    removeRunDependency: () => --p.dependencies,
    setTimeout: (f, ms) => {
      const timer = {at: p.now + ms, f};
      p.timers.push(timer);
      return timer;
    },
    clearTimeout: (timer) => {
      p.timers = p.timers.filter((t) => t !== timer);
    },
    performance: {now: () => p.now},
    console: {error: () => {}},
    document: {
      visibilityState: 'visible',
      addEventListener: (name, f) => (p.listeners[name] = f),
    },
    window: {addEventListener: (name, f) => (p.listeners[name] = f)},
  };
  if (idbfs) {
    context.IDBFS = {};
  }
  vm.runInNewContext(SOURCE, context);
  p.storage = p.Module.persistentStorage;
  p.document = context.document;
  // Runs the timers that are due by `ms` from now, in order.
  p.advance = (ms) => {
    const end = p.now + ms;
    for (;;) {
      p.timers.sort((a, b) => a.at - b.at);
      const next = p.timers[0];
      if (!next || next.at > end) {
        break;
      }
      p.timers.shift();
      p.now = next.at;
      next.f();
    }
    p.now = end;
  };
  // Ends the oldest write-back under way after `ms`.
  p.finishWriteBack = (ms = 10, error = null) => {
    const index = p.syncs.findIndex((s) => !s.populate && !s.finished);
    assert.notEqual(index, -1, 'no write-back under way');
    p.now += ms;
    p.syncs[index].finished = true;
    p.syncs[index].done(error);
  };
  p.writeBacks = () => p.syncs.filter((s) => !s.populate).length;
  // The page starts: the folder is mounted and loaded before main.
  p.start = (error = null) => {
    p.Module.preRun.forEach((f) => f());
    const load = p.syncs.find((s) => s.populate);
    if (load) {
      load.done(error);
    }
  };
  return p;
}

test('the stored folder is loaded before main runs', () => {
  const p = page();
  p.Module.preRun.forEach((f) => f());
  assert.deepEqual(p.mounts, [p.storage.folder]);
  assert.equal(p.dependencies, 1, 'main waits for the load');
  p.syncs[0].done(null);
  assert.equal(p.dependencies, 0);
  assert.equal(p.storage.mounted, true);
});

test('a page that cannot load or keep its data runs without writing back', () => {
  for (const p of [page({idbfs: false}), page()]) {
    p.start(new Error('no IndexedDB'));
    assert.equal(p.dependencies, 0, 'main still runs');
    p.storage.changed();
    p.advance(60000);
    assert.equal(p.writeBacks(), 0);
  }
});

test('changes are gathered into one write-back a moment after the first', () => {
  const p = page();
  p.start();
  p.storage.changed();
  p.advance(1000);
  p.storage.changed();
  p.storage.changed();
  assert.equal(p.writeBacks(), 0, 'not before the delay');
  p.advance(1000);
  assert.equal(p.writeBacks(), 1);
  p.finishWriteBack();
  assert.equal(p.storage.idle(), true);
  p.advance(60000);
  assert.equal(p.writeBacks(), 1, 'nothing changed since');
});

test('a change during a write-back is written back after it, after the delay', () => {
  const p = page();
  p.start();
  p.storage.changed();
  p.advance(2000);
  p.storage.changed();
  assert.equal(p.writeBacks(), 1, 'never two at once');
  p.finishWriteBack(10);
  assert.equal(p.writeBacks(), 1, 'not at once: a streaming viewer would write back without pause');
  assert.equal(p.storage.idle(), false);
  p.advance(2000);
  assert.equal(p.writeBacks(), 2);
});

test('hiding the page writes back at once, also right after one under way', () => {
  const p = page();
  p.start();
  p.storage.changed();
  p.document.visibilityState = 'hidden';
  p.listeners.visibilitychange();
  assert.equal(p.writeBacks(), 1, 'at once, not after the delay');
  p.storage.changed();
  p.listeners.pagehide();
  assert.equal(p.writeBacks(), 1, 'never two at once');
  p.finishWriteBack();
  assert.equal(p.writeBacks(), 2, 'the one asked for follows at once');
  p.finishWriteBack();
  assert.equal(p.storage.idle(), true);
});

test('slow write-backs come less often', () => {
  const p = page();
  p.start();
  p.storage.changed();
  p.advance(2000);
  p.finishWriteBack(400);  // a large cache file
  p.storage.changed();
  p.advance(7999);
  assert.equal(p.writeBacks(), 1, 'a twentieth of the time at most');
  p.advance(1);
  assert.equal(p.writeBacks(), 2);
});

test('a failed write-back keeps the changes for the next one, without retrying in a loop', () => {
  const p = page();
  p.start();
  p.storage.changed();
  p.advance(2000);
  p.finishWriteBack(10, new Error('QuotaExceededError'));
  assert.match(p.storage.lastError, /Quota/);
  p.advance(60000);
  assert.equal(p.writeBacks(), 1);
  p.storage.changed();
  p.advance(2000);
  assert.equal(p.writeBacks(), 2, 'the next change tries again');
});
