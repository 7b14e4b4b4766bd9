// One run of the converter's WebAssembly module, as a process: a command line and the chosen
// file in, the exit status and both output channels out. Shared by the page and by the tests
// that run the module under node, so both drive it the same way.

// The core never reads past this many bytes of a log, so a caller need read no more of a file.
export const logReadLimit = 4096;
// The sizes the module takes for no file at all and for a folder chosen in a file's place.
const noFile = -1;
const folderSize = -2;

// file: the file's first bytes (as many as it has, or more than the module reads) and its
// whole size, or { folder: true } for a folder; null when there is no file at all.
// The core's statics belong to one run. An instance is reused only as a fresh one: its memory
// put back as instantiation left it and its stack pointer (the module's one mutable global)
// reset; a module that does not export that pointer, or whose memory has grown, gets a new
// instance for every run.
const fresh = new WeakMap();

function freshInstance(module) {
  const kept = fresh.get(module);
  if (kept && kept.exports.memory.buffer.byteLength === kept.memory.length) {
    new Uint8Array(kept.exports.memory.buffer).set(kept.memory);
    kept.exports.__stack_pointer.value = kept.stack;
    return kept.exports;
  }
  const { exports } = new WebAssembly.Instance(module, {});
  if (exports.__stack_pointer instanceof WebAssembly.Global)
    fresh.set(module, { exports, memory: new Uint8Array(exports.memory.buffer).slice(), stack: exports.__stack_pointer.value });
  return exports;
}

export function runZurvodat(module, args, file) {
  const exports = freshInstance(module);
  const memory = () => new Uint8Array(exports.memory.buffer);
  const commandLine = new TextEncoder().encode(args.map((a) => a + "\0").join(""));
  if (commandLine.length > exports.zurvodat_arguments_capacity())
    throw new Error("command line too long for the module");
  memory().set(commandLine, exports.zurvodat_arguments_buffer());
  let size = noFile;
  if (file && file.folder) size = folderSize;
  else if (file) {
    const first = file.bytes.subarray(0, exports.zurvodat_log_capacity());
    memory().set(first, exports.zurvodat_log_buffer());
    size = Math.min(file.size, exports.zurvodat_log_capacity());
  }
  try {
    exports.zurvodat_run(args.length, size);
  } catch (stop) {
    if (!(stop instanceof WebAssembly.RuntimeError)) throw stop;
  }
  const status = exports.zurvodat_status();
  // A trap before any status was set is a fault of the module, not the end of the run.
  if (status < 0) throw new Error("the module stopped without an exit status");
  const slice = (at, size) => memory().slice(at, at + size);
  return {
    status,
    out: slice(exports.zurvodat_output(), exports.zurvodat_output_size()),
    err: slice(exports.zurvodat_error(), exports.zurvodat_error_size()),
  };
}
