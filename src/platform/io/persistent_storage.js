// The page's persistent-data folder: in memory while the page runs, in the browser's IndexedDB between
// visits, in the byte format the files have natively. It is loaded before main runs and written back a
// moment after files change (every write-back copies each changed file whole, so changes are gathered for a
// while first) and at once when the page is hidden, the last moment a phone's browser is sure to give.
// Linked with --pre-js beside -lidbfs.js.
(function() {
  var FOLDER = '/persistent';
  var WRITE_BACK_DELAY_MS = 2000;
  // A write-back takes about 5 ms per MB of changed files here (40 MB: 0.2 s), so a growing cache file is
  // written back less often: at most a twentieth of the time goes to it.
  var WRITE_BACK_SHARE = 20;

  var storage = {
    folder: FOLDER,
    mounted: false,
    dirty: false,
    busy: false,
    again: false,
    timer: null,
    writeBacks: 0,
    lastWriteBackMs: 0,
    delayMs: WRITE_BACK_DELAY_MS,
    lastError: '',
  };
  Module['persistentStorage'] = storage;

  function schedule() {
    if (storage.timer === null && !storage.busy) {
      storage.timer = setTimeout(writeBack, storage.delayMs);
    }
  }

  function writeBack() {
    storage.timer = null;
    if (!storage.mounted || !storage.dirty) {
      return;
    }
    if (storage.busy) {
      // Asked for at once (the page is going): right after the one under way.
      storage.again = true;
      return;
    }
    storage.dirty = false;
    storage.busy = true;
    var started = performance.now();
    FS.syncfs(false, function(error) {
      storage.busy = false;
      storage.writeBacks++;
      storage.lastWriteBackMs = performance.now() - started;
      storage.delayMs = Math.max(WRITE_BACK_DELAY_MS, WRITE_BACK_SHARE * storage.lastWriteBackMs);
      if (error) {
        // Kept dirty, and tried again with the next change rather than in a loop against a full disk.
        storage.dirty = true;
        storage.lastError = String(error);
        console.error('planetview: the stored data could not be written back: ' + error);
        return;
      }
      if (storage.again) {
        storage.again = false;
        writeBack();
      } else if (storage.dirty) {
        // Changed while it was written back.
        schedule();
      }
    });
  }

  // Files under the folder changed.
  storage.changed = function() {
    storage.dirty = true;
    schedule();
  };
  // Writes back now whatever changed.
  storage.flush = function() {
    if (storage.timer !== null) {
      clearTimeout(storage.timer);
      storage.timer = null;
    }
    writeBack();
  };
  // Nothing changed that is not stored.
  storage.idle = function() {
    return !storage.dirty && !storage.busy && storage.timer === null;
  };

  Module['preRun'] = [].concat(Module['preRun'] || [], function() {
    FS.mkdirTree(FOLDER);
    if (typeof IDBFS == 'undefined') {
      console.error('planetview: no IndexedDB file system linked; nothing is kept between visits');
      return;
    }
    FS.mount(IDBFS, {}, FOLDER);
    addRunDependency('persistent-storage');
    FS.syncfs(true, function(error) {
      if (error) {
        // Private windows and full disks: the page runs, keeping nothing.
        storage.lastError = String(error);
        console.error('planetview: the stored data could not be read: ' + error);
      } else {
        storage.mounted = true;
      }
      removeRunDependency('persistent-storage');
    });
  });

  if (typeof document != 'undefined') {
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState == 'hidden') {
        storage.flush();
      }
    });
    window.addEventListener('pagehide', storage.flush);
  }

  // The log and the reports of the folder as one text file the browser downloads; returns the text.
  Module['downloadLog'] = function() {
    var text = '';
    FS.readdir(FOLDER).sort().forEach(function(name) {
      if (/\.(log|jsonl)$/.test(name)) {
        text += '==> ' + name + ' <==\n' + FS.readFile(FOLDER + '/' + name, {encoding: 'utf8'}) + '\n';
      }
    });
    if (typeof document != 'undefined') {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
      link.download = 'planetview-log.txt';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() {
        URL.revokeObjectURL(link.href);
      }, 10000);
    }
    return text;
  };
})();
