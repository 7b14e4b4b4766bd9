// Several uploads of one device as one series of its readings. Rows carry no month of their
// own, so two uploads can date one reading differently, and two distinct readings can print
// alike: the uploads are matched by ring slot, never by row text. A later upload is the
// earlier ring with its k newest slots overwritten (0 <= k < 357) and every other slot
// byte-identical; that fixes both the order and which row of one is which row of the other.
// Where no such relation ties an upload to the others, or the bytes allow two, the merge is
// refused rather than guessed.
import { referenceFields } from "./log.js";
import { ringFull, ringHead, rowSlots, sameSlot, slotCount, stepsBack } from "./ring.js";
import { compareTimes } from "./rows.js";

const lineEnd = "\r\n";

// Why an upload fits no relation with the others, told from what the two logs show.
export const refusalReasons = {
  // Its readings reach back before the other's newest, yet the rings differ.
  device: "device",
  // It is the later one and its ring is not full, so fewer than a ring of readings came since
  // it was started: the device was cleared or reset, unless the log is another device's.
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

const sameBytes = (a, b) => a.length === b.length && a.every((byte, index) => byte === b[index]);

function compareFields(a, b) {
  for (let field = 0; field < a.length; ++field) if (a[field] !== b[field]) return a[field] - b[field];
  return 0;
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
// by reference date; name and choice only keep the order the same whatever order they came in.
function compareUploads(a, b) {
  return a.at - b.at || compareFields(a.reference, b.reference) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0) || a.chosen - b.chosen;
}

function refusal(upload, reason, other) {
  return { kind: "refused", upload: upload.name, reason, other: other.name };
}

// Why two logs that fit no relation don't, told for the one with the later reference date.
function unrelated(first, second) {
  const [earlier, later] = compareFields(first.reference, second.reference) <= 0 ? [first, second] : [second, first];
  if (!ringFull(later.bytes)) return refusal(later, refusalReasons.cleared, earlier);
  const overlaps = later.rows.length > 0 && earlier.rows.length > 0 && compareTimes(later.rows[0], earlier.rows.at(-1)) < 0;
  return refusal(later, overlaps ? refusalReasons.device : refusalReasons.far, earlier);
}

// The relation each pair fits: steps[a][b] >= 0 when b follows a by that many readings.
function relations(logs) {
  const steps = logs.map(() => new Array(logs.length).fill(-1));
  for (const [a, first] of logs.entries())
    for (const [b, second] of logs.entries()) if (a !== b) steps[a][b] = stepsBetween(first, second);
  return steps;
}

// Places in the device's series, upload by upload, reached from the first through related
// pairs; the uploads none reached are left without one.
function place(logs, steps) {
  const reached = logs.slice(0, 1);
  for (const first of reached) first.at = 0;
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

// The first refusal the relations call for, or null: a pair that fits both ways round, an
// upload no chain of relations reaches, or two placed less than a ring apart that don't fit.
function refusalOf(logs, steps) {
  for (const a of logs)
    for (const b of logs)
      if (a.index < b.index && steps[a.index][b.index] > 0 && steps[b.index][a.index] > 0)
        return ambiguous(a, b);
  const reached = place(logs, steps);
  if (reached.length < logs.length) return outsider(logs, reached);
  const ordered = [...logs].sort(compareUploads);
  for (const [index, earlier] of ordered.entries())
    for (const later of ordered.slice(index + 1))
      if (later.at - earlier.at < slotCount && steps[earlier.index][later.index] !== later.at - earlier.at)
        return unrelated(earlier, later);
  return null;
}

function ambiguous(a, b) {
  const [earlier, later] = compareFields(a.reference, b.reference) <= 0 ? [a, b] : [b, a];
  return refusal(later, refusalReasons.ambiguous, earlier);
}

// Those the chain from the first upload reaches are taken as the device's uploads when they are
// the most (on a tie, when they hold the earliest reference date); the refused one is the first
// by reference date of the others, told against the nearest of the device's before it.
function outsider(logs, reached) {
  const byDate = (a, b) => compareFields(a.reference, b.reference) || a.chosen - b.chosen;
  const rest = logs.filter((log) => !reached.includes(log)).sort(byDate);
  const earliest = [...logs].sort(byDate)[0];
  const keep = reached.length > rest.length || (reached.length === rest.length && reached.includes(earliest));
  const device = (keep ? reached : rest).sort(byDate);
  const others = (keep ? rest : reached).sort(byDate);
  const refused = others[0];
  const before = device.filter((log) => byDate(log, refused) <= 0);
  return unrelated(before.length ? before.at(-1) : device[0], refused);
}

// The merged series of the uploads (each { name, bytes: the log's first 4096 bytes, rows: its
// rows as read back }, only logs the program converted), or the refusal of the merge.
export function mergeUploads(uploads) {
  const logs = [];
  const copies = [];
  for (const [chosen, upload] of uploads.entries()) {
    const same = logs.find((log) => sameBytes(log.bytes, upload.bytes));
    if (same) copies.push({ name: upload.name, sameAs: same.name });
    else logs.push({ ...upload, chosen, index: logs.length, head: ringHead(upload.bytes), reference: referenceFields(upload.bytes) });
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
        conflicts.push({ reading: readings[index], kept: first.row, keptUpload: first.upload, other: row, otherUpload: log.name });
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
