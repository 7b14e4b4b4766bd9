// The page's own modules under node, case by case: rows read back as printed (every width a
// field can print at, and which printed times are calendar times), the step back in time, the
// reference date, and the WebAssembly module's guards on what the page hands it.
//   ZURVODAT_WASM=MODULE.wasm ZURVODAT_CASES=CASES_DIR node --test module_test.js
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";
import { referenceDate } from "../../web/log.js";
import { dateRangeName, firstStepBack, readRow, readRows } from "../../web/rows.js";
import { runZurvodat } from "../../web/run.js";
import { fromEnvironment } from "./inputs.js";

const [moduleFile, casesDir] = fromEnvironment("ZURVODAT_WASM", "ZURVODAT_CASES");

const coded = (time) => `${time},"0123456789C",12`;
test("rows read as printed, calendar time or not", () => {
  const cases = [
    // printed time, the moment it names (null for none)
    ["1998/03/14 09:30:07", Date.UTC(1998, 2, 14, 9, 30, 7)],
    ["1996/02/29 23:59:59", Date.UTC(1996, 1, 29, 23, 59, 59)],
    ["1998/12/31 23:59:59", Date.UTC(1998, 11, 31, 23, 59, 59)],
    ["1998/01/01 00:00:00", Date.UTC(1998, 0, 1, 0, 0, 0)],
    ["1997/02/29 10:00:00", null],
    ["1998/02/30 10:00:00", null],
    ["1998/03/00 10:00:00", null],
    ["1998/00/10 08:00:00", null],
    ["1998/13/10 08:00:00", null],
    ["1998/255/10 08:00:00", null],
    ["1998/02/14 24:00:00", null],
    ["1998/02/14 31:05:06", null],
    ["1998/02/14 09:60:06", null],
    ["1998/02/14 09:63:06", null],
    ["1998/02/14 09:05:60", null],
    ["1998/02/14 09:05:200", null],
  ];
  for (const [time, when] of cases) {
    const row = readRow(coded(time));
    assert.ok(row, `${time} read`);
    assert.equal(row.time, time);
    assert.equal(row.when, when, `${time} as a calendar time`);
  }
});

test("every row of the end-to-end table read back, none lost", () => {
  const folders = fs.readFileSync(path.join(casesDir, "index.txt"), "latin1").split("\n").filter(Boolean).map((line) => line.split(" ")[0]);
  assert.ok(folders.length > 0, "no cases");
  for (const folder of folders) {
    const out = fs.readFileSync(path.join(casesDir, folder, "out.bin"));
    const lines = out.toString("latin1").split("\r\n").filter(Boolean);
    assert.deepEqual(readRows(out).map((row) => row.line), lines, `the rows of ${folder}`);
  }
});

test("the code and level without quotes and blanks", () => {
  const rows = readRows(new TextEncoder().encode(`1998/03/14 09:30:07,"           ", 0\r\n1998/03/14 09:30:08,"0123456789A3FC",100\r\n1998/03/14 09:30:09,"00000000004", 9\r\n`));
  assert.deepEqual(rows.map((row) => [row.code, row.level]), [["", 0], ["0123456789A3FC", 100], ["00000000004", 9]]);
});

test("the first step back in printed time, by number not by text", () => {
  const rows = (times) => times.map((time) => readRow(coded(time)));
  assert.equal(firstStepBack(rows(["1998/03/14 09:05:59", "1998/03/14 09:05:100", "1998/03/14 09:06:00"])), -1);
  assert.equal(firstStepBack(rows(["1998/03/28 12:00:00", "1998/03/30 12:00:00", "1998/03/01 12:00:00"])), 2);
  assert.equal(firstStepBack(rows(["1998/03/14 09:00:00", "1998/03/14 09:00:00"])), -1);
  assert.equal(firstStepBack(rows(["1998/12/31 23:59:59", "1998/100/01 00:00:00", "1998/13/01 00:00:00"])), 2);
});

test("the date range of a download's name", () => {
  const rows = ["1998/02/28 09:00:00", "1998/03/14 09:00:00"].map((time) => readRow(coded(time)));
  assert.equal(dateRangeName(rows), "19980228-19980314");
});

test("the reference date as a row of its month prints it", () => {
  const header = new Uint8Array(512);
  [header[35], header[36], header[37]] = [5, 3, 2];
  assert.equal(referenceDate(header), "1998/03/05");
  [header[35], header[36], header[37]] = [255, 255, 255];
  assert.equal(referenceDate(header), "2251/255/255");
});

// The module's own guards on what the page copies into it: an argument count past its limit is
// no command line at all, and an argument that runs to the buffer's end ends there.
const converter = new WebAssembly.Module(fs.readFileSync(moduleFile));
function runRaw(commandLine, count) {
  const exports = new WebAssembly.Instance(converter, {}).exports;
  const memory = new Uint8Array(exports.memory.buffer);
  memory.set(commandLine, exports.zurvodat_arguments_buffer());
  try {
    exports.zurvodat_run(count, -1);
  } catch (stop) {
    if (!(stop instanceof WebAssembly.RuntimeError)) throw stop;
  }
  const err = memory.slice(exports.zurvodat_error(), exports.zurvodat_error() + exports.zurvodat_error_size());
  // What the run left in memory, but for the command line it was given.
  const left = memory.slice();
  left.fill(0, exports.zurvodat_arguments_buffer(), exports.zurvodat_arguments_buffer() + commandLine.length);
  return { status: exports.zurvodat_status(), err: Buffer.from(err).toString("latin1"), left };
}
const differingBytes = (a, b) => a.reduce((count, byte, at) => count + (byte !== b[at] ? 1 : 0), 0);
// The most a list of a page's arguments and its end can differ by between two runs.
const argumentListBytes = 4 * 33;

test("the module's guards on the command line", () => {
  const encoder = new TextEncoder();
  const capacity = new WebAssembly.Instance(converter, {}).exports.zurvodat_arguments_capacity();
  const usage = runRaw(encoder.encode("zurvodat\0"), 1);
  assert.equal(usage.status, 1);
  assert.ok(usage.err.endsWith("[Hit RET key to quit]\r\n"), "the usage screen");
  // Every byte an empty argument: far more than the list of arguments holds, so none are taken
  // and nothing past the list is written.
  const flood = runRaw(new Uint8Array(capacity), capacity);
  assert.deepEqual([flood.status, flood.err], [usage.status, usage.err], "too many arguments are none at all");
  const written = differingBytes(flood.left, usage.left);
  assert.ok(written <= argumentListBytes, `${written} bytes of memory differ after too many arguments`);
  // "-c" in the buffer's last two bytes, with no room for its end: cut to "-", not read on.
  const cut = new Uint8Array(capacity).fill("z".charCodeAt(0));
  cut[capacity - 3] = 0;
  cut.set(encoder.encode("-c"), capacity - 2);
  assert.deepEqual(runRaw(cut, 2).err, usage.err, "a cut-off last argument");
  assert.equal(runRaw(encoder.encode("zurvodat\0-c\0"), 2).err, "zurvo.dat: No such file or directory\r\n");
});

// The page runs every file on one module, whose instance is reused: each run must get exactly
// what it gets from an instance never run before, whatever ran before it (a refusal, the usage
// screen, a full ring), in either order.
test("each run on a reused module as on a fresh one", () => {
  const folders = fs.readFileSync(path.join(casesDir, "index.txt"), "latin1").split("\n").filter(Boolean).map((line) => line.split(" ")[0]);
  const runs = folders.map((folder) => {
    const args = fs.readFileSync(path.join(casesDir, folder, "args.txt"), "latin1").split("\n").slice(0, -1);
    const logFile = path.join(casesDir, folder, "zurvo.dat");
    const bytes = fs.existsSync(logFile) ? fs.readFileSync(logFile) : null;
    return { folder, args: ["zurvodat", ...args], file: bytes && { bytes, size: bytes.length } };
  });
  const alone = runs.map((run) => runZurvodat(new WebAssembly.Module(fs.readFileSync(moduleFile)), run.args, run.file));
  for (const order of [runs, [...runs].reverse()]) {
    const shared = new WebAssembly.Module(fs.readFileSync(moduleFile));
    for (const run of order) assert.deepEqual(runZurvodat(shared, run.args, run.file), alone[runs.indexOf(run)], run.folder);
  }
});
