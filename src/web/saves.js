// Saves live in IndexedDB: the store's folder is read from it before the game starts and
// written back after every change the game made durable.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/saves');
  FS.mount(IDBFS, {}, '/saves');
  addRunDependency('kelvaro-saves');
  FS.syncfs(true, function (error) {
    if (error) console.warn('Saves could not be read from the browser: ' + error);
    removeRunDependency('kelvaro-saves');
  });
});

(function () {
  var writing = false;
  var again = false;
  Module['kelvaroSavesWritten'] = 0;
  // One write at a time; a change made meanwhile is written once that one ends.
  Module['kelvaroFlushSaves'] = function flush() {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) console.warn('Saves could not be written to the browser: ' + error);
      else Module['kelvaroSavesWritten']++;
      if (again) {
        again = false;
        flush();
      }
    });
  };
})();
