// The page's persistent-data folder: in memory while the page runs, in the browser's IndexedDB between
// visits, in the byte format the files have natively. It is loaded before main runs and written back a
// moment after files change (every write-back copies each changed file whole, so changes are gathered for a
// while first) and at once when the page is hidden, the last moment a phone's browser is sure to give.
// Linked with --pre-js beside -lidbfs.js.
(function() {
  var FOLDER = '/persistent';
  var WRITE_BACK_DELAY_MS = 2000;

  var storage = {
    folder: FOLDER,
    mounted: false,
    dirty: false,
    busy: false,
    again: false,
    timer: null,
    writeBacks: 0,
    lastError: '',
  };
  Module['persistentStorage'] = storage;

  function writeBack() {
    storage.timer = null;
    if (!storage.mounted || !storage.dirty) {
      return;
    }
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.dirty = false;
    storage.busy = true;
    FS.syncfs(false, function(error) {
      storage.busy = false;
      storage.writeBacks++;
      if (error) {
        // Kept dirty: the next change tries again.
        storage.dirty = true;
        storage.lastError = String(error);
        console.error('planetview: the stored data could not be written back: ' + error);
      }
      if (storage.again) {
        storage.again = false;
        writeBack();
      }
    });
  }

  // Files under the folder changed.
  storage.changed = function() {
    storage.dirty = true;
    if (storage.timer === null && !storage.busy) {
      storage.timer = setTimeout(writeBack, WRITE_BACK_DELAY_MS);
    } else if (storage.busy) {
      storage.again = true;
    }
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
