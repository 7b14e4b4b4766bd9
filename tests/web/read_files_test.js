// Reading and converting the files chosen, under node: names made unique, the browser's read
// failures told apart, a module's failure ending the choice, every file read at once, and the
// advice on when to upload checked on the simulated device: an owner who follows it gets no
// gap and no misdated reading.
//   node --test tests/web/read_files_test.js   (the module: ZURVODAT_WASM, or the web build's)
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { convertChoice, convertContent, folderChoice, mergeOf, readFailureOf, readFailures, seriesRows, uniqueNames, withinFolder } from "../../web/read_files.js";
import { Device } from "./device.js";
import { required } from "./require.js";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const moduleFile = process.env.ZURVODAT_WASM ?? path.join(top, "build/web/zurvodat.wasm");
const lacking = `no module at ${moduleFile}`;
const noModule = required("the reading module's tests", fs.existsSync(moduleFile), lacking) ? false : lacking;
const converter = noModule ? null : new WebAssembly.Module(fs.readFileSync(moduleFile));

test("names made unique, from the path where the input gives one", () => {
  const cases = [
    { files: ["telk.dat", "telk.dat", "telk.dat (2)"], names: ["telk.dat (1)", "telk.dat (3)", "telk.dat (2)"] },
    { files: ["w1/telk.dat", "w2/telk.dat"], names: ["w1/telk.dat", "w2/telk.dat"] },
    { files: ["a.dat", "b.dat"], names: ["a.dat", "b.dat"] },
    { files: ["telk.dat (1)", "telk.dat", "telk.dat"], names: ["telk.dat (1)", "telk.dat (2)", "telk.dat (3)"] },
  ];
  for (const { files, names } of cases) {
    const given = files.map((name) => ({ name: path.basename(name), webkitRelativePath: name.includes("/") ? name : "" }));
    const made = uniqueNames(given);
    assert.deepEqual(made, names, files.join(", "));
    assert.equal(new Set(made).size, made.length);
  }
});

test("a folder's uploads: every name ending in .dat in any letter case, by its path within the folder", () => {
  const paths = ["2026-03/telk.dat", "2026-04/TELK.DAT", "site2/2026-04/zurvo.Dat", "notes.txt", "2026-03/telk.dat.bak", "dat", ".dat"];
  const { entries, skipped } = folderChoice(paths.map((name) => ({ file: { name: path.basename(name) }, path: name })));
  assert.deepEqual(entries.map((entry) => [entry.path, entry.folder]), [["2026-03/telk.dat", false], ["2026-04/TELK.DAT", false], ["site2/2026-04/zurvo.Dat", false], [".dat", false]]);
  assert.deepEqual(skipped, ["notes.txt", "2026-03/telk.dat.bak", "dat"]);
  const within = [["uploads/2026-03/telk.dat", "2026-03/telk.dat"], ["uploads/telk.dat", "telk.dat"], ["telk.dat", "telk.dat"]];
  for (const [relative, expected] of within) assert.equal(withinFolder(relative), expected, relative);
});

test("a series' rows: the printed and the dated in the device's order, each undated run one gap", () => {
  const printed = (time) => ({ dated: false, row: { time }, upload: "a.dat" });
  const dated = (time) => ({ dated: true, row: { time } });
  const undated = { dated: false, row: null, stamp: [1, 0, 0, 0] };
  const { rows, gaps } = seriesRows([printed("a"), undated, undated, dated("b"), undated, printed("c"), dated("d"), printed("e")]);
  assert.deepEqual(rows, [{ time: "a" }, { time: "b", dated: true }, { time: "c" }, { time: "d", dated: true }, { time: "e" }]);
  assert.deepEqual(gaps, [{ after: 0, readings: 2 }, { after: 1, readings: 1 }]);
});

test("a folder with no upload is told as such, with the files it skipped", async () => {
  assert.deepEqual(await convertChoice(converter, [], ["notes.txt"]), { kind: "nothing", skipped: ["notes.txt"] });
});

test("the browser's read failures told apart", () => {
  const cases = [
    ["NotFoundError", readFailures.missing],
    ["NotReadableError", readFailures.changed],
    ["SecurityError", readFailures.unreadable],
    [undefined, readFailures.unreadable],
  ];
  for (const [name, failure] of cases) assert.equal(readFailureOf(name ? Object.assign(new Error("x"), { name }) : {}), failure, name);
});

// A chosen file as the browser hands it: its bytes by a stream or by a slice; a read held until
// `held` settles; a file that fails, whose stream tells nothing but whose slice names the error.
function chosenFile(name, bytes, { held = null, error = null } = {}) {
  const file = {
    name, size: bytes.length, started: false,
    stream() {
      file.started = true;
      return new ReadableStream({
        async pull(controller) {
          await held;
          if (error) controller.error(new TypeError("the stream failed"));
          else { controller.enqueue(bytes); controller.close(); }
        },
      });
    },
    slice: (from, to) => ({ arrayBuffer: async () => { if (error) throw error; return bytes.slice(from, to).buffer; } }),
  };
  return file;
}

// A chosen file whose read ends only when the test says so.
function heldFile(name, bytes) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  return { file: chosenFile(name, bytes, { held }), release };
}

test("every file read at once, not one after another", { skip: noModule }, async () => {
  const device = new Device(7, "2027-01-01");
  const held = [];
  for (const day of ["2027-01-10", "2027-01-17", "2027-01-24"]) {
    device.runUntil(day, 12);
    held.push(heldFile("telk.dat", device.upload().bytes));
  }
  const choice = convertChoice(converter, held.map(({ file }) => ({ file, folder: false })));
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(held.map(({ file }) => file.started), [true, true, true]);
  for (const { release } of held.reverse()) release();
  const result = await choice;
  assert.equal(result.merge.kind, "merged");
  assert.deepEqual(result.uploads.map((upload) => upload.name), ["telk.dat (1)", "telk.dat (2)", "telk.dat (3)"]);
});

test("a file that could not be read is told as such, the others converted", { skip: noModule }, async () => {
  const device = new Device(8, "2027-01-01");
  device.runUntil("2027-01-10", 12);
  const { bytes } = device.upload();
  const good = chosenFile("good.dat", bytes);
  const gone = chosenFile("gone.dat", bytes, { error: Object.assign(new Error("gone"), { name: "NotFoundError" }) });
  const result = await convertChoice(converter, [{ file: gone, folder: false }, { file: good, folder: false }]);
  assert.deepEqual(result.uploads.map((upload) => [upload.name, upload.kind, upload.failure]), [["gone.dat", "unread", readFailures.missing], ["good.dat", "done", undefined]]);
  assert.equal(result.merge.reason, "tooFew");
});

test("a file of any length is read only as far as the program reads", { skip: noModule }, async () => {
  const device = new Device(9, "2027-01-01");
  device.runUntil("2027-01-10", 12);
  const { bytes } = device.upload();
  let pulls = 0;
  // A file that never ends, in pieces smaller than a log.
  const endless = {
    name: "endless.dat",
    stream: () => new ReadableStream({
      pull(controller) {
        const at = (pulls++ % 8) * 512;
        controller.enqueue(bytes.slice(at, at + 512));
      },
    }),
  };
  const result = await convertChoice(converter, [{ file: endless, folder: false }]);
  assert.equal(result.kind, "done");
  assert.deepEqual(result.bytes, bytes.slice(0, 4096));
  assert.ok(pulls <= 9, `${pulls} pieces read`);
});

// A module with the program's exports whose run traps before it sets a status, as a fault of
// the module would: its bytes written out section by section.
function trappingModule() {
  const exported = ["arguments_capacity", "arguments_buffer", "log_capacity", "log_buffer", "status", "run"].map((name) => `zurvodat_${name}`);
  const text = (name) => [name.length, ...new TextEncoder().encode(name)];
  // A section's size, as every count here, in base-128 digits, low first.
  const size = (value) => (value < 0x80 ? [value] : [0x80 | (value & 0x7f), ...size(value >> 7)]);
  const section = (id, entries) => {
    const body = [entries.length, ...entries.flat()];
    return [id, ...size(body.length), ...body];
  };
  // Capacities of 4096 bytes, buffers at 0, a status of -1 (none set), and a run that traps.
  const [capacity, buffer, none, trap] = [[0x41, 0x80, 0x20], [0x41, 0], [0x41, 0x7f], [0x00]];
  const bodies = [capacity, buffer, capacity, buffer, none, trap].map((code) => [code.length + 2, 0, ...code, 0x0b]);
  return new WebAssembly.Module(Uint8Array.from([
    0x00, 0x61, 0x73, 0x6d, 1, 0, 0, 0,
    ...section(1, [[0x60, 0, 1, 0x7f], [0x60, 2, 0x7f, 0x7f, 0]]),
    ...section(3, [[0], [0], [0], [0], [0], [1]]),
    ...section(5, [[0, 1]]),
    ...section(7, [[...text("memory"), 2, 0], ...exported.map((name, index) => [...text(name), 0, index])]),
    ...section(10, bodies),
  ]));
}

test("a module that fails before the program answers ends the choice, the file told as unreadable", async () => {
  const bytes = new Uint8Array(4096);
  const file = (name) => chosenFile(name, bytes);
  for (const count of [1, 2]) {
    const entries = Array.from({ length: count }, (_, index) => ({ file: file(`telk${index}.dat`), folder: false }));
    const result = await convertChoice(trappingModule(), entries);
    const uploads = count === 1 ? [result] : result.uploads;
    assert.deepEqual(uploads.map((upload) => [upload.kind, upload.failure]), entries.map(() => ["unread", readFailures.unreadable]), `${count} chosen`);
    if (count > 1) assert.equal(result.merge.reason, "tooFew");
  }
});

// The device, keeping each reading's true moment beside what it prints.
class WatchedDevice extends Device {
  record(reading) {
    super.record(reading);
    this.readings.at(-1).at = reading.at;
  }
}

const printedAt = (at) => {
  const date = new Date(at);
  const two = (value) => String(value).padStart(2, "0");
  return `${date.getUTCFullYear()}/${two(date.getUTCMonth() + 1)}/${two(date.getUTCDate())} ${two(date.getUTCHours())}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())}`;
};

test("the advice holds: uploads on each month's last day, after its readings, chosen together", { skip: noModule }, () => {
  // Months of 31, 28, 30 days, and a year's turn.
  const lastDays = ["2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30", "2027-05-31", "2027-11-30", "2027-12-31", "2028-01-31", "2028-02-29"];
  for (const [seed, start] of [[11, "2027-01-01"], [12, "2027-01-16"]]) {
    const device = new WatchedDevice(seed, start, { perDay: [2, 9] });
    const uploads = [];
    let previous = null;
    for (const day of lastDays) {
      // The months between the uploads shown go by with the device idle, so every upload is
      // its month's last.
      if (previous && Date.parse(`${day}T00:00:00Z`) - Date.parse(`${previous}T00:00:00Z`) > 40 * 86400000) device.runUntil(day, 0, true);
      device.runUntil(day, 23);
      const { bytes } = device.upload(`${day}.dat`);
      uploads.push(convertContent(converter, `${day}.dat`, { bytes, size: bytes.length }));
      previous = day;
    }
    const { merge } = mergeOf(uploads);
    assert.equal(merge.kind, "merged", start);
    assert.equal(merge.gap, 0, `${start}: readings undated`);
    const truth = device.readings.map((reading) => printedAt(reading.at));
    assert.deepEqual(merge.rows.map((row) => row.time), truth, `${start}: the merged series is not the device's readings, each on its day`);
  }
});
