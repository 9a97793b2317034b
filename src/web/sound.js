// Browsers keep a page silent until the player touches it: SDL hands its audio context here,
// and the first touch, click or key starts it.
function autoResumeAudioContext(context) {
  var kinds = ['touchend', 'pointerup', 'keydown'];
  function resume() {
    if (context.state === 'suspended') context.resume();
    kinds.forEach(function (kind) { removeEventListener(kind, resume, true); });
  }
  kinds.forEach(function (kind) { addEventListener(kind, resume, true); });
}

// SDL's audio code calls its callbacks through the function table by this name.
function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}
