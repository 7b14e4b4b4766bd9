// Reading and converting the files chosen, with no page around it: each file's first bytes
// read (all of them at once, not one after another), one run of the module for each, and the
// merge of several. The rows are always the program's own: they are read back and never dated
// here.
import { referenceDate, referenceFields } from "./log.js";
import { mergedCsv, mergeSeries } from "./merge.js";
import { readRows } from "./rows.js";
import { logReadLimit, runZurvodat } from "./run.js";

// Why the page could not read a file (the program never saw it), as the browser's error says:
// a file not there (a folder set on the input is no file either, and the browser tells the two
// alike), a file changed since it was chosen, or any other failure. A run of the module that
// stopped without the program's answer is told as the last: the program said nothing of it.
export const readFailures = { missing: "missing", changed: "changed", unreadable: "unreadable", folder: "folder" };
const failureOfError = { NotFoundError: readFailures.missing, NotReadableError: readFailures.changed };

export function readFailureOf(error) {
  return failureOfError[error?.name] ?? readFailures.unreadable;
}

// Each file's name as the page shows it: its path where the input gives one (a folder chosen
// whole), else its name; names still alike numbered, each number one no other file has.
export function uniqueNames(files) {
  return uniqueOf(files.map((file) => file.webkitRelativePath || file.name));
}

function uniqueOf(names) {
  const count = new Map();
  for (const name of names) count.set(name, (count.get(name) ?? 0) + 1);
  const taken = new Set(names.filter((name) => count.get(name) === 1));
  return names.map((name) => {
    if (count.get(name) === 1) return name;
    let number = 1;
    while (taken.has(`${name} (${number})`)) ++number;
    const unique = `${name} (${number})`;
    taken.add(unique);
    return unique;
  });
}

const decoded = (bytes) => new TextDecoder().decode(bytes);

// One log run through the program: its rows, the program's refusal in its own words, or, where
// the module failed before the program answered, the file told as one that can't be read, so
// that the choice still ends. content: { bytes, size } of a file, or { folder: true }.
export function convertContent(converter, name, content) {
  let run;
  try {
    run = runZurvodat(converter, ["zurvodat", "-c"], content);
  } catch {
    return { kind: "unread", name, failure: readFailures.unreadable };
  }
  // The program's own message, without its line end.
  if (run.status !== 0) return { kind: "failed", name, message: decoded(run.err).replace(/\r\n$/, "") };
  return {
    kind: "done", name, rows: readRows(run.out), out: run.out, bytes: content.bytes,
    reference: referenceDate(content.bytes), referenceDay: referenceFields(content.bytes)[2],
  };
}

// A file's first bytes, as many as the program reads, from its stream: a slice of it, or its
// size, makes the browser look at the disk there and then, file by file, while a stream's read
// waits for it out of the way; and however long the file, no more than that is held. The
// stream's error says less than a slice's, so a file the stream can't read is asked again by
// a slice, whose error tells a file gone from a file changed.
async function firstBytes(file) {
  const reader = file.stream().getReader();
  const bytes = new Uint8Array(logReadLimit);
  let size = 0;
  try {
    while (size < logReadLimit) {
      const { done, value } = await reader.read();
      if (done) break;
      const taken = value.subarray(0, logReadLimit - size);
      bytes.set(taken, size);
      size += taken.length;
    }
  } catch {
    return { bytes: new Uint8Array(await file.slice(0, logReadLimit).arrayBuffer()), size: file.size };
  } finally {
    reader.cancel().catch(() => {});
  }
  return { bytes: bytes.slice(0, size), size };
}

// A chosen entry's content: a folder (which only a drop can tell) as a folder, so that the
// program says what it says of one; a file's first bytes, or why they could not be read (a
// dropped folder the browser would not open: `failure` already).
async function contentOf({ file, folder, failure }) {
  if (failure) return { failure };
  if (folder) return { folder: true };
  try {
    return await firstBytes(file);
  } catch (error) {
    return { failure: readFailureOf(error) };
  }
}

async function convertEntry(converter, entry, name) {
  const content = await contentOf(entry);
  if (content.failure) return { kind: "unread", name, failure: content.failure };
  return convertContent(converter, name, content);
}

// A folder's files: those whose name ends in .dat, in any letter case, are uploads; the others
// are skipped. Each as { file, path }, its path within the folder.
const uploadName = /\.dat$/i;

export function folderChoice(files) {
  const chosen = [];
  const skipped = [];
  for (const entry of files) (uploadName.test(entry.path) ? chosen : skipped).push(entry);
  return { entries: chosen.map((entry) => ({ ...entry, folder: false })), skipped: skipped.map((entry) => entry.path) };
}

// A path within the folder chosen: the browser's path of a file without the folder's own name.
export const withinFolder = (relative) => relative.replace(/^[^/]*\//, "");

// The rows a series shows, in the device's order: the printed ones, and those dated from the
// readings either side marked dated; and its gaps, the runs of readings still undated, each
// after the row before it.
export function seriesRows(readings) {
  const rows = [];
  const gaps = [];
  for (const reading of readings) {
    if (reading.row) {
      rows.push(reading.dated ? { ...reading.row, dated: true } : reading.row);
      continue;
    }
    const last = gaps.at(-1);
    if (last && last.after === rows.length - 1) ++last.readings;
    else gaps.push({ after: rows.length - 1, readings: 1 });
  }
  return { rows, gaps };
}

// A series as the page shows it: its rows and gaps, and its CSV, the printed rows as printed.
function seriesView(series) {
  const { rows, gaps } = seriesRows(series.readings);
  const csv = mergedCsv(series.rows);
  return { series, rows, gaps, merged: true, out: () => new TextEncoder().encode(csv) };
}

// The uploads merged, one series for each device's uploads that the bytes tie together, when at
// least two of them were converted.
export function mergeOf(uploads) {
  const converted = uploads.filter((upload) => upload.kind === "done");
  if (converted.length < 2) return { kind: "several", uploads, merge: { kind: "refused", reason: "tooFew" }, views: [] };
  const merged = mergeSeries(converted);
  if (merged.refused) return { kind: "several", uploads, merge: merged.refused, views: [] };
  const rows = merged.series.length === 1 ? merged.series[0].rows : [];
  return { kind: "several", uploads, merge: { kind: "merged", ...merged, rows }, views: merged.series.map(seriesView) };
}

// The result of a choice (entries: { file, folder, path? }, path a folder's file's path within
// it; skipped: the paths of a folder's files that are not uploads): one file's own, or every
// file's and their merge. A folder with no upload is told as such.
export async function convertChoice(converter, entries, skipped = []) {
  if (entries.length === 0) return { kind: "nothing", skipped };
  const names = uniqueOf(entries.map((entry) => entry.path ?? (entry.file.webkitRelativePath || entry.file.name)));
  const uploads = await Promise.all(entries.map((entry, index) => convertEntry(converter, entry, names[index])));
  const result = uploads.length === 1 ? uploads[0] : mergeOf(uploads);
  return { ...result, skipped };
}
