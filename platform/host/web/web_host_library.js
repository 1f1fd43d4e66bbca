// The bridge from the C++ half of the browser host (web_host.cpp) to its page half
// (web_host.js): every call goes to the WebHostPage object the page put in Module.kalvorHost.
mergeInto(LibraryManager.library, {
  kalvor_host_now_ms: function () {
    return Module.kalvorHost.now();
  },
  kalvor_host_frame: function (width, height, number, timeSeconds) {
    Module.kalvorHost.frame(width, height, number, timeSeconds);
  },
  kalvor_host_audio: function (bytes, count, byteRate, stereo) {
    Module.kalvorHost.audio(HEAPU8.subarray(bytes, bytes + count), byteRate, stereo !== 0);
  },
  kalvor_host_marker: function (timeSeconds, frame, label, order, row) {
    Module.kalvorHost.marker(timeSeconds, frame, UTF8ToString(label), order, row);
  },
  kalvor_host_run_started: function (fastForward) {
    Module.kalvorHost.runStarted(fastForward !== 0);
  },
  kalvor_host_arrived: function (number, timeSeconds) {
    Module.kalvorHost.arrived(number, timeSeconds);
  },
  kalvor_host_finish: function () {
    Module.kalvorHost.finish();
  },
  kalvor_host_audio_mean_level_ms: function () {
    return Module.kalvorHost.audioMeanLevelMs();
  },
  kalvor_host_audio_state: function () {
    return Module.kalvorHost.audioState();
  },
  // The one call that suspends the run (listed in the build's ASYNCIFY_IMPORTS).
  kalvor_host_wait: function (nextAnimationFrame) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.kalvorHost.wait(nextAnimationFrame !== 0, wakeUp);
    });
  },
});
