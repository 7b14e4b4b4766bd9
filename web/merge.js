// Several uploads of one device as one series of its readings. Rows carry no month of their
// own, so two uploads can date one reading differently, and two distinct readings can print
// alike: the uploads are matched by ring slot, never by row text. A later upload is the
// earlier ring with its k newest slots overwritten (0 <= k < 357) and every other slot
// byte-identical; that fixes both the order and which row of one is which row of the other.
// Where no such relation ties an upload to the others, or the bytes allow two, the merge is
// refused rather than guessed.
import { referenceFields } from "./log.js";
import { ringFull, ringHead, rowSlots, sameSlot, slotCount, stepsBack } from "./ring.js";
import { compareFields, compareTimes } from "./rows.js";
import { logReadLimit } from "./run.js";

const lineEnd = "\r\n";

// Why an upload fits no relation with the others, told from what it and the nearest of the
// others show; "the later" is the one of the two with the later reference date.
export const refusalReasons = {
  // The later one's readings reach back before the earlier one's newest, yet the rings differ.
  device: "device",
  // The later one's ring is not full, so fewer than a ring of readings came since it was
  // started: the device was cleared or reset, unless the log is another device's.
  cleared: "cleared",
  // Nothing overlaps: a whole ring of readings or more came in between, or either of the
  // above.
  far: "far",
  // The bytes fit the relation both ways round, so the order can't be told.
  ambiguous: "ambiguous",
};

// The merged rows as the program prints them: each line with its CR LF.
export function mergedCsv(rows) {
  return rows.map((row) => row.line + lineEnd).join("");
}

// Files that the program reads alike are one upload, whatever they hold past what it reads.
function sameBytes(a, b) {
  const [x, y] = [a.subarray(0, logReadLimit), b.subarray(0, logReadLimit)];
  return x.length === y.length && x.every((byte, index) => byte === y[index]);
}

// Steps from earlier's head to later's if later is earlier with that many newest slots
// overwritten, or -1.
function stepsBetween(earlier, later) {
  const steps = stepsBack(earlier.head, later.head);
  for (let back = steps; back < slotCount; ++back) {
    const slot = (later.head + back) % slotCount;
    if (!sameSlot(earlier.bytes, later.bytes, slot)) return -1;
  }
  return steps;
}

// The number in the device's series of each row of a log placed in it: its head's reading is
// number `at`, and each row before the last is one reading older.
const readingsOf = (log) => log.rows.map((row, index) => log.at - (log.rows.length - 1 - index));

// Earlier uploads first: by place in the device's series, then (for one ring uploaded twice)
// by reference date.
const compareUploads = (a, b) => a.at - b.at || byDate(a, b);

function refusal(upload, reason, other) {
  return { kind: "refused", upload: upload.name, reason, other: other.name };
}

// Why two logs fit no relation, from what the later of them (by reference date) shows.
function unrelated(first, second) {
  const [earlier, later] = byDate(first, second) <= 0 ? [first, second] : [second, first];
  if (!ringFull(later.bytes)) return refusalReasons.cleared;
  const overlaps =
    later.rows.length > 0 && earlier.rows.length > 0 && compareTimes(later.rows[0], earlier.rows.at(-1)) < 0;
  return overlaps ? refusalReasons.device : refusalReasons.far;
}

// The relation each pair fits: steps[a][b] >= 0 when b follows a by that many readings.
function relations(logs) {
  const steps = logs.map(() => new Array(logs.length).fill(-1));
  for (const [a, first] of logs.entries())
    for (const [b, second] of logs.entries()) if (a !== b) steps[a][b] = stepsBetween(first, second);
  return steps;
}

// The uploads that related pairs tie together, each with its place in the device's series
// (its head reading's number, counted from the first of them).
function chain(first, logs, steps) {
  first.at = 0;
  const reached = [first];
  for (let done = 0; done < reached.length; ++done) {
    const from = reached[done];
    for (const to of logs) {
      if (to.at !== undefined) continue;
      const forward = steps[from.index][to.index];
      const backward = steps[to.index][from.index];
      if (forward >= 0) to.at = from.at + forward;
      else if (backward >= 0) to.at = from.at - backward;
      else continue;
      reached.push(to);
    }
  }
  return reached;
}

// By reference date; name and choice only keep the order the same whatever order they came in.
function byDate(a, b) {
  const byName = a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  return compareFields(a.reference, b.reference) || byName || a.chosen - b.chosen;
}

// The first refusal the relations call for, or null: a pair that fits both ways round, an
// upload no chain of relations ties to the others, or two placed less than a ring apart that
// don't fit (tied only through logs that fit both, as an empty one fits any young ring).
function refusalOf(logs, steps) {
  for (const a of logs)
    for (const b of logs)
      if (a.index < b.index && steps[a.index][b.index] > 0 && steps[b.index][a.index] > 0)
        return pairRefusal(a, b, refusalReasons.ambiguous);
  const chains = [];
  for (const log of [...logs].sort(byDate)) if (log.at === undefined) chains.push(chain(log, logs, steps));
  if (chains.length > 1) return outsider(chains);
  const ordered = [...logs].sort(compareUploads);
  for (const [index, earlier] of ordered.entries())
    for (const later of ordered.slice(index + 1))
      if (later.at - earlier.at < slotCount && steps[earlier.index][later.index] !== later.at - earlier.at)
        return pairRefusal(earlier, later, unrelated(earlier, later));
  return null;
}

// A pair neither of which is more the outsider than the other: the later by date is named.
function pairRefusal(a, b, reason) {
  const [earlier, later] = byDate(a, b) <= 0 ? [a, b] : [b, a];
  return refusal(later, reason, earlier);
}

// The device's uploads are the longest chain (of equal ones, the one that holds the earliest
// reference date, as the chains come in that order); the refused one is the first by
// reference date of the others, told against the nearest of the device's before it.
function outsider(chains) {
  const device = chains.reduce((longest, chain) => (chain.length > longest.length ? chain : longest)).sort(byDate);
  const refused = chains.filter((chain) => chain !== device).flat().sort(byDate)[0];
  const before = device.filter((log) => byDate(log, refused) <= 0);
  const other = before.length ? before.at(-1) : device[0];
  return refusal(refused, unrelated(other, refused), other);
}

// The merged series of the uploads (each { name, bytes: the log's first 4096 bytes, rows: its
// rows as read back }, only logs the program converted), or the refusal of the merge.
export function mergeUploads(uploads) {
  const logs = [];
  const copies = [];
  for (const [chosen, upload] of uploads.entries()) {
    const same = logs.find((log) => sameBytes(log.bytes, upload.bytes));
    if (same) copies.push({ name: upload.name, sameAs: same.name });
    else {
      const { bytes } = upload;
      logs.push({ ...upload, chosen, index: logs.length, head: ringHead(bytes), reference: referenceFields(bytes) });
    }
  }
  for (const log of logs) rowSlots(log.bytes, log.rows);
  const steps = relations(logs);
  const refused = refusalOf(logs, steps);
  if (refused) return refused;
  return series(logs.sort(compareUploads), copies);
}

// Each reading once, as the earliest upload that holds it printed it.
function series(logs, copies) {
  const kept = new Map();
  const conflicts = [];
  for (const log of logs) {
    const readings = readingsOf(log);
    for (const [index, row] of log.rows.entries()) {
      const first = kept.get(readings[index]);
      if (!first) kept.set(readings[index], { row, upload: log.name });
      else if (first.row.line !== row.line)
        conflicts.push({
          reading: readings[index],
          kept: first.row,
          keptUpload: first.upload,
          other: row,
          otherUpload: log.name,
        });
    }
  }
  const numbers = [...kept.keys()].sort((a, b) => a - b);
  const place = new Map(numbers.map((number, index) => [number, index]));
  const gaps = [];
  for (let index = 1; index < numbers.length; ++index) {
    const missing = numbers[index] - numbers[index - 1] - 1;
    if (missing > 0) gaps.push({ after: index - 1, readings: missing });
  }
  return {
    kind: "merged",
    rows: numbers.map((number) => kept.get(number).row),
    from: numbers.map((number) => kept.get(number).upload),
    readings: numbers.length,
    uploads: logs.length,
    order: logs.map((log) => log.name),
    copies,
    gap: gaps.reduce((sum, gap) => sum + gap.readings, 0),
    gaps,
    conflicts: conflicts
      .map(({ reading, ...conflict }) => ({ index: place.get(reading), ...conflict }))
      .sort((a, b) => a.index - b.index),
  };
}
