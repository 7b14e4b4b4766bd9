// Several uploads of one device as one series of its readings. Rows carry no month of their
// own, so two uploads can date one reading differently, and two distinct readings can print
// alike: the uploads are matched by ring slot, never by row text. A later upload is the
// earlier ring with its k newest slots overwritten (0 <= k < 357) and every other slot
// byte-identical; that fixes both the order and which row of one is which row of the other.
// mergeUploads gives one series or refuses; mergeSeries gives one series for each set of
// uploads that relations tie together, and refuses only where the bytes allow two orders.
import { dateRun, datedLine } from "./dating.js";
import { referenceFields } from "./log.js";
import { ringFull, ringHead, rowSlots, slotAt, slotColumns, slotCount, slotSize, slotTime, slotWritten, stepsBack } from "./ring.js";
import { compareFields, compareTimes, readRow } from "./rows.js";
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

// What the program reads of a file, as a string of its bytes: files that read alike are one
// upload, whatever they hold past it; a slot's bytes are a part of it. This decoding gives
// every byte a character of its own, a different one for each byte, so equal strings are equal
// bytes and a slot's bytes are its ten characters.
const byteDecoder = new TextDecoder("windows-1252");
const readText = (bytes) => byteDecoder.decode(bytes.subarray(0, logReadLimit));

// A 32-bit scramble, so that sums of scrambled values tell different slots apart.
function scramble(value) {
  let mixed = Math.imul(value ^ (value >>> 16), 0x45d9f3b);
  mixed = Math.imul(mixed ^ (mixed >>> 16), 0x45d9f3b);
  return (mixed ^ (mixed >>> 16)) >>> 0;
}

// Each distinct ring once: its head, an id for each slot's ten bytes (equal ids, equal bytes)
// and running sums of the ids scrambled with their slot, so that any run of slots of two rings
// is told apart at once where the sums differ, and compared id by id only where they agree.
// Whether two logs hold the same ten bytes in a slot.
function sameSlot(a, b, slot) {
  const at = slotAt(slot);
  for (let byte = at; byte < at + slotSize; ++byte) if (a[byte] !== b[byte]) return false;
  return true;
}

// Uploads in a row share most of their slots, so a slot the log before holds byte for byte
// takes its id from there; only the others are looked up.
function ringsOf(logs) {
  const slotIds = new Map();
  // The rings by head and sum over every slot, each list checked id by id.
  const rings = new Map();
  const distinct = [];
  const sameRing = (head, ids, sums) => {
    const key = `${head} ${sums[slotCount]}`;
    const alike = rings.get(key) ?? [];
    rings.set(key, alike);
    const found = alike.find((ring) => ring.ids.every((id, slot) => id === ids[slot]));
    if (found) return found;
    const ring = { head, ids, sums, index: distinct.length };
    alike.push(ring);
    distinct.push(ring);
    return ring;
  };
  let before = null;
  for (const log of logs) {
    const ids = new Int32Array(slotCount);
    const sums = new Float64Array(slotCount + 1);
    log.read ??= readText(log.bytes);
    for (let slot = 0; slot < slotCount; ++slot) {
      if (before && sameSlot(before.bytes, log.bytes, slot)) ids[slot] = before.ids[slot];
      else {
        const key = log.read.substr(slotAt(slot), slotSize);
        if (!slotIds.has(key)) slotIds.set(key, slotIds.size);
        ids[slot] = slotIds.get(key);
      }
      sums[slot + 1] = sums[slot] + scramble(ids[slot] * slotCount + slot);
    }
    before = { bytes: log.bytes, ids };
    log.ring = sameRing(log.head, ids, sums);
  }
  return distinct;
}

// The sum over `length` slots from `from` on, round the ring.
function sumOver(sums, from, length) {
  const to = from + length;
  return to <= slotCount ? sums[to] - sums[from] : sums[slotCount] - sums[from] + sums[to - slotCount];
}

// Steps from earlier's head to later's if later is earlier with that many newest slots
// overwritten, or -1. The slots kept run from earlier's head round to later's.
function stepsBetween(earlier, later) {
  const steps = stepsBack(earlier.head, later.head);
  const kept = slotCount - steps;
  if (sumOver(earlier.sums, earlier.head, kept) !== sumOver(later.sums, earlier.head, kept)) return -1;
  for (let back = 0; back < kept; ++back) {
    const slot = (earlier.head + back) % slotCount;
    if (earlier.ids[slot] !== later.ids[slot]) return -1;
  }
  return steps;
}

// The relation each pair of logs fits: steps(a, b) >= 0 when b follows a by that many
// readings. Logs of one ring follow each other by none.
function relations(logs) {
  const rings = ringsOf(logs);
  const table = rings.map((from) => rings.map((to) => (from === to ? 0 : stepsBetween(from, to))));
  return (a, b) => table[a.ring.index][b.ring.index];
}

// The steps each ordered pair of uploads fits, as the merge finds them: for its tests.
export function relationSteps(uploads) {
  const logs = uploads.map((upload) => ({ bytes: upload.bytes, head: ringHead(upload.bytes) }));
  const steps = relations(logs);
  return logs.map((a) => logs.map((b) => (a === b ? -1 : steps(a, b))));
}

// The number in the device's series of each row of a log placed in it: its head's reading is
// number `at`, and each row before the last is one reading older.
const readingsOf = (log) => log.rows.map((row, index) => log.at - (log.rows.length - 1 - index));

// By reference date; name and choice only keep the order the same whatever order they came in.
function byDate(a, b) {
  const byName = a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  return compareFields(a.reference, b.reference) || byName || a.chosen - b.chosen;
}

// Earlier uploads first: by place in the device's series, then (for one ring uploaded twice)
// by reference date.
const compareUploads = (a, b) => a.at - b.at || byDate(a, b);

const earlierLater = (a, b) => (byDate(a, b) <= 0 ? [a, b] : [b, a]);

// How many of the earlier log's readings (its written slots) the later one holds in the same
// slot, byte for byte: what is left of it where the device was reset over it.
function heldOf(earlier, later) {
  let held = 0;
  let readings = 0;
  for (let slot = 0; slot < slotCount; ++slot) {
    if (!slotWritten(earlier.bytes, slot)) continue;
    ++readings;
    if (earlier.ring.ids[slot] === later.ring.ids[slot]) ++held;
  }
  return { earlier: earlier.name, later: later.name, earlierReadings: readings, heldReadings: held };
}

// Why two logs fit no relation, from what the later of them (by reference date) shows; with
// "cleared", how much of the earlier the later still holds.
function unrelated(first, second) {
  const [earlier, later] = earlierLater(first, second);
  if (!ringFull(later.bytes)) return { reason: refusalReasons.cleared, held: heldOf(earlier, later) };
  const overlaps =
    later.rows.length > 0 && earlier.rows.length > 0 && compareTimes(later.rows[0], earlier.rows.at(-1)) < 0;
  return { reason: overlaps ? refusalReasons.device : refusalReasons.far };
}

// A refusal naming the upload and the other it is told against; the why's fields beside.
const refusal = (upload, other, why) => ({ kind: "refused", upload: upload.name, other: other.name, ...why });

// A pair neither of which is more the outsider than the other: the later by date is named.
function pairRefusal(a, b, why) {
  const [earlier, later] = earlierLater(a, b);
  return refusal(later, earlier, why);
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
      const forward = steps(from, to);
      const backward = steps(to, from);
      if (forward >= 0) to.at = from.at + forward;
      else if (backward >= 0) to.at = from.at - backward;
      else continue;
      reached.push(to);
    }
  }
  return reached;
}

// Chains of the logs, each started from the earliest by date that no chain before has reached,
// so that they come in the order of their earliest reference date.
function chainsOf(logs, steps) {
  const chains = [];
  for (const log of [...logs].sort(byDate)) if (log.at === undefined) chains.push(chain(log, logs, steps));
  return chains;
}

// A pair that fits the relation both ways round, with readings between them each way.
function ambiguity(logs, steps) {
  for (const a of logs)
    for (const b of logs)
      if (a.index < b.index && steps(a, b) > 0 && steps(b, a) > 0)
        return pairRefusal(a, b, { reason: refusalReasons.ambiguous });
  return null;
}

// Two of one chain placed less than a ring apart that don't fit, or null (tied only through
// logs that fit both, as an empty one fits any young ring).
function misfit(chained, steps) {
  const ordered = [...chained].sort(compareUploads);
  for (const [index, earlier] of ordered.entries())
    for (const later of ordered.slice(index + 1))
      if (later.at - earlier.at < slotCount && steps(earlier, later) !== later.at - earlier.at)
        return pairRefusal(earlier, later, unrelated(earlier, later));
  return null;
}

// The first refusal the relations call for, or null: a pair that fits both ways round, an
// upload no chain of relations ties to the others, or two of a chain that don't fit.
function refusalOf(logs, steps) {
  const ambiguous = ambiguity(logs, steps);
  if (ambiguous) return ambiguous;
  const chains = chainsOf(logs, steps);
  return chains.length > 1 ? outsider(chains) : misfit(logs, steps);
}

// The latest by date of some logs that is no later than a log, else the first of them.
function nearestBefore(logs, log) {
  const sorted = [...logs].sort(byDate);
  const before = sorted.filter((other) => byDate(other, log) <= 0);
  return before.length ? before.at(-1) : sorted[0];
}

// The device's uploads are the longest chain (of equal ones, the one that holds the earliest
// reference date, as the chains come in that order); the refused one is the first by
// reference date of the others (the start of the first other chain, as each starts at its
// earliest), told against the nearest of the device's before it.
function outsider(chains) {
  const device = chains.reduce((longest, chain) => (chain.length > longest.length ? chain : longest));
  const refused = chains.find((chain) => chain !== device)[0];
  const other = nearestBefore(device, refused);
  return refusal(refused, other, unrelated(other, refused));
}

// Each upload once, as the first chosen of those that read alike, with its ring head, its
// reference date and the slots of its rows checked; the others as copies of it.
function placed(uploads) {
  const logs = [];
  const copies = [];
  const firsts = new Map();
  for (const [chosen, upload] of uploads.entries()) {
    const read = readText(upload.bytes);
    const same = firsts.get(read);
    if (same) {
      copies.push({ name: upload.name, sameAs: same.name });
      continue;
    }
    const { bytes } = upload;
    const log = { ...upload, chosen, index: logs.length, head: ringHead(bytes), reference: referenceFields(bytes), read };
    firsts.set(read, log);
    logs.push(log);
  }
  for (const log of logs) rowSlots(log.bytes, log.rows);
  return { logs, copies };
}

// The merged series of the uploads (each { name, bytes: the log's first 4096 bytes, rows: its
// rows as read back }, only logs the program converted), or the refusal of the merge:
// { kind: "refused", upload, other, reason }, and with "cleared" `held`: { earlier, later,
// earlierReadings, heldReadings }, how many of the earlier's readings the later still holds.
// A copy { name, sameAs } reads the same as an upload chosen before it: the same bytes as far
// as the program reads, whatever either holds past that.
export function mergeUploads(uploads) {
  const { logs, copies } = placed(uploads);
  const steps = relations(logs);
  const refused = refusalOf(logs, steps);
  if (refused) return refused;
  const ordered = logs.sort(compareUploads);
  const { kept, conflicts } = keptRows(ordered);
  const { numbers, gaps, gap } = printedNumbers(kept);
  return {
    kind: "merged",
    rows: numbers.map((number) => kept.get(number).row),
    from: numbers.map((number) => kept.get(number).upload.name),
    readings: numbers.length,
    uploads: ordered.length,
    order: ordered.map((log) => log.name),
    copies,
    gap,
    gaps,
    conflicts: indexedConflicts(conflicts, numbers),
  };
}

// Each reading once, as the earliest upload that holds it printed it, by its number; and
// where a later upload printed it otherwise.
function keptRows(ordered) {
  const kept = new Map();
  const conflicts = [];
  for (const log of ordered) {
    const readings = readingsOf(log);
    for (const [index, row] of log.rows.entries()) {
      const first = kept.get(readings[index]);
      if (!first) kept.set(readings[index], { row, upload: log });
      else if (first.row.line !== row.line)
        conflicts.push({
          reading: readings[index],
          kept: first.row,
          keptUpload: first.upload.name,
          other: row,
          otherUpload: log.name,
        });
    }
  }
  return { kept, conflicts };
}

// The printed readings' numbers in the device's order, and the runs of readings between them
// that no upload printed: after which printed row, and how many.
function printedNumbers(kept) {
  const numbers = [...kept.keys()].sort((a, b) => a - b);
  const gaps = [];
  for (let index = 1; index < numbers.length; ++index) {
    const missing = numbers[index] - numbers[index - 1] - 1;
    if (missing > 0) gaps.push({ after: index - 1, readings: missing });
  }
  return { numbers, gaps, gap: numbers.length ? numbers.at(-1) - numbers[0] + 1 - numbers.length : 0 };
}

// The conflicts by the printed row they concern, in the series' order.
function indexedConflicts(conflicts, numbers) {
  const place = new Map(numbers.map((number, index) => [number, index]));
  return conflicts
    .map(({ reading, ...conflict }) => ({ index: place.get(reading), ...conflict }))
    .sort((a, b) => a.index - b.index);
}

// The start of an upload's reference day, as year, month, day, hour, minute and second.
const dayStart = (log) => [...log.reference, 0, 0, 0];

// The lower bound of a run after a printed reading: the earlier of it as printed and the start
// of the reference day of the upload whose row of it is kept. The run was recorded after that
// upload, whose newest reading it is, though that reading may be printed a month late.
function lowerBound(printed) {
  const start = dayStart(printed.upload);
  return compareFields(printed.row.parts, start) <= 0 ? printed.row.parts : start;
}

// The readings no upload printed between two printed ones, each from the ring of the first
// upload placed after them, which holds them all: [day, hour, minute, second] and its row's
// code and level columns, or null where that ring has no entry for it.
function unprintedEntries(ordered, after, before) {
  const upload = ordered.find((log) => log.at >= before);
  const entries = [];
  for (let number = after + 1; number < before; ++number) {
    const back = upload.at - number;
    const slot = (upload.head + back) % slotCount;
    const held = back < slotCount && slotWritten(upload.bytes, slot);
    entries.push(held ? { stamp: slotTime(upload.bytes, slot), columns: slotColumns(upload.bytes, slot) } : null);
  }
  return entries;
}

// The run between two printed readings, each reading dated where every dating gives it one
// month (a row of the program's form, marked dated), else left with only its day and time.
function datedRun(ordered, lower, upper, after, before) {
  const entries = unprintedEntries(ordered, after, before);
  const months = entries.every(Boolean)
    ? dateRun(lowerBound(lower), entries.map((entry) => entry.stamp), upper.row.parts)
    : entries.map(() => null);
  return entries.map((entry, index) => {
    if (!months[index]) return { dated: false, row: null, stamp: entry ? entry.stamp : null };
    const row = readRow(datedLine(months[index], entry.stamp, entry.columns));
    return { dated: true, row };
  });
}

// One device's series from its uploads in the device's order: every reading from the first
// printed to the last, printed ones as the earliest upload printed them.
function seriesOf(ordered, apart) {
  const { kept, conflicts } = keptRows(ordered);
  const { numbers, gaps, gap } = printedNumbers(kept);
  const readings = [];
  for (const [index, number] of numbers.entries()) {
    if (index > 0 && number > numbers[index - 1] + 1)
      readings.push(...datedRun(ordered, kept.get(numbers[index - 1]), kept.get(number), numbers[index - 1], number));
    const { row, upload } = kept.get(number);
    readings.push({ dated: false, row, upload: upload.name });
  }
  const dated = readings.filter((reading) => reading.dated).length;
  return {
    uploads: ordered.map((log) => log.name),
    rows: numbers.map((number) => kept.get(number).row),
    from: numbers.map((number) => kept.get(number).upload.name),
    readings,
    printed: numbers.length,
    gap,
    gaps,
    dated,
    undated: gap - dated,
    conflicts: indexedConflicts(conflicts, numbers),
    apart,
  };
}

// Why a series is apart from those before it, told against the nearest by date of their
// uploads no later than its first: { upload, other, reason }, and `held` as a refusal has it;
// the reason from what the later of the two shows, never that they are one device.
function apartFrom(before, chained) {
  const first = [...chained].sort(byDate)[0];
  const other = nearestBefore(before.flat(), first);
  return { upload: first.name, other: other.name, ...unrelated(other, first) };
}

// One series for each set of uploads that relations tie together (each upload as mergeUploads
// takes it), in the order of their earliest reference date, ties by that upload's name:
// { refused, series: [{ uploads, rows, from, readings, printed, gap, gaps, dated, undated,
// conflicts, apart }], empty, copies, gap, dated }, the last two over every series. refused: null, or the refusal (as mergeUploads gives
// one) of a pair that fits both ways round, when no series is given. An upload with no rows
// joins no series (an empty ring fits any young one): `empty` names them. A series' rows,
// from, gaps and conflicts are as mergeUploads gives them; `readings` holds every reading from
// the first printed to the last in the device's order: { dated: false, row, upload } printed,
// { dated: true, row } dated from the readings either side, { dated: false, row: null, stamp:
// [day, hour, minute, second] } neither.
export function mergeSeries(uploads) {
  const { logs, copies } = placed(uploads);
  const steps = relations(logs);
  const empty = logs.filter((log) => log.rows.length === 0).sort(byDate).map((log) => log.name);
  const live = logs.filter((log) => log.rows.length > 0);
  const ambiguous = ambiguity(live, steps);
  const chains = ambiguous ? [] : chainsOf(live, steps);
  const refused = ambiguous || chains.reduce((found, chained) => found || misfit(chained, steps), null);
  if (refused) return { refused, series: [], empty, copies, gap: 0, dated: 0 };
  const series = chains.map((chained, index) =>
    seriesOf([...chained].sort(compareUploads), index ? apartFrom(chains.slice(0, index), chained) : null),
  );
  const total = (field) => series.reduce((sum, one) => sum + one[field], 0);
  return { refused: null, series, empty, copies, gap: total("gap"), dated: total("dated") };
}
