// A simulated air-check device for the merge's tests: a ring that takes readings day after day
// on the real calendar, several a day, and uploads taken as snapshots of it with their day as
// the reference date. It keeps the truth beside the bytes (which reading each slot holds), so
// that what a scenario expects comes from the device, not from the merge. Also the table of
// scenarios, and, run as a program, their upload files written into a folder for the browser:
//   node device.js MODULE.wasm OUTDIR
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { readRows } from "../../web/rows.js";
import { runZurvodat } from "../../web/run.js";
import { generator } from "./seeded.js";

const logSize = 4096;
const pageSize = 512;
const pages = 7;
const lastOffset = 500;
const slotSize = 10;
const ringSlots = 357;
const magic = [0x6d, 0x6f, 0x66, 0x52]; // "mofR"
const firstYear = 1996;
const secondMs = 1000;
const minuteMs = 60 * secondMs;
const hourMs = 60 * minuteMs;
const takeSpacing = 7 * minuteMs;
const slotsPerPage = 51;
const dayMs = 24 * hourMs;
// The day's readings fall between these hours; an upload at noon leaves the afternoon's out.
const firstHour = 6;
const lastHour = 22;
const noon = 12;
// Every bit the header's ring head carries beside the head itself (the offset word's upper
// seven, the page byte's lower two and upper three), set so that a reader that masks any of
// them in reads another slot.
const headOffsetNoise = 0xfe00;
const headPageNoise = 0xe3;

const dayOf = (text) => Date.parse(`${text}T00:00:00Z`);
const calendar = (ms) => {
  const date = new Date(ms);
  return [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate()];
};
// A head's place in the ring order.
const slotOf = ({ page, offset }) => (page - 1) * slotsPerPage + offset / slotSize;
const dayText = (ms) => new Date(ms).toISOString().slice(0, 10);
const fileDate = (ms) => dayText(ms).replace(/-/g, "");

// A header: the magic, the reference date (year, month, day) and the ring head.
function writeHeader(bytes, [year, month, day], head) {
  bytes.set(magic, 0);
  bytes.set([day, month, year - firstYear], 35);
  const offsetWord = head.offset | headOffsetNoise;
  bytes.set([offsetWord & 0xff, offsetWord >> 8], 40);
  bytes[43] = (head.page << 2) | headPageNoise;
}

// A log of one reading, dated by the header on its own day: the row the program prints for it
// at its true time.
export function logOfReading(reading) {
  const bytes = new Uint8Array(logSize);
  const head = { page: 1, offset: 0 };
  bytes.set(reading.entry, head.page * pageSize);
  writeHeader(bytes, reading.time.slice(0, 3), head);
  return { name: "one-reading.dat", bytes };
}

export class Device {
  // start: the first day it records; head: the slot (page, offset) a new device's head names.
  constructor(seed, start, { page = 1, offset = 0, perDay = [3, 6] } = {}) {
    this.random = generator(seed);
    this.perDay = perDay;
    this.image = new Uint8Array(logSize);
    this.start = { page, offset };
    this.head = { ...this.start };
    this.readings = [];
    // The reading number each slot holds (in ring order, page 1 offset 0 first), or -1.
    this.slots = new Array(ringSlots).fill(-1);
    // Counts the clears and resets: uploads of one epoch share one ring's history.
    this.epoch = 0;
    this.clock = dayOf(start);
    this.plannedDay = null;
    this.planned = [];
  }

  // Readings up to (not including) a moment: "YYYY-MM-DD" at an hour (midnight unless told);
  // idle, the days pass with none.
  runUntil(day, hour = 0, idle = false) {
    const until = dayOf(day) + hour * hourMs;
    while (this.clock < until) {
      const today = this.clock - (this.clock % dayMs);
      if (this.plannedDay !== today) this.planDay(today);
      const end = Math.min(until, today + dayMs);
      const due = this.planned.filter((reading) => reading.at >= this.clock && reading.at < end);
      if (!idle) for (const reading of due) this.record(reading);
      this.clock = end;
    }
  }

  planDay(today) {
    const [low, high] = this.perDay;
    const count = low + this.random(high - low + 1);
    const hour = () => firstHour + this.random(lastHour - firstHour);
    const times = Array.from({ length: count }, () => today + hour() * hourMs + this.random(hourMs / 1000) * 1000);
    this.plannedDay = today;
    this.planned = [];
    for (const at of times.sort((a, b) => a - b)) {
      const bytes = this.entry(at);
      this.planned.push({ at, bytes });
      // Now and then the same reading twice in one second: two readings, though they print alike.
      if (this.random(12) === 0) this.planned.push({ at, bytes });
    }
  }

  entry(at) {
    const date = new Date(at);
    const level = this.random(40);
    const stamp = (date.getUTCDate() << 11) | (date.getUTCHours() << 6) | date.getUTCMinutes();
    const code = Array.from({ length: 5 }, () => this.random(256));
    return Uint8Array.of(level, date.getUTCSeconds(), stamp & 0xff, stamp >> 8, ...code, this.random(256));
  }

  // A new reading goes into the slot before the head, which becomes the head.
  record(reading) {
    const { page, offset } = this.head;
    if (offset > 0) this.head = { page, offset: offset - slotSize };
    else this.head = { page: page > 1 ? page - 1 : pages, offset: lastOffset };
    this.image.set(reading.bytes, this.head.page * pageSize + this.head.offset);
    const date = new Date(reading.at);
    const printed = [date.getUTCDate(), date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds()];
    const time = [...calendar(reading.at).slice(0, 2), ...printed];
    this.readings.push({ day: printed[0], printed, time, entry: reading.bytes });
    this.slots[slotOf(this.head)] = this.readings.length - 1;
  }

  // One reading at a moment ("YYYY-MM-DD", hour, minute), none before it since the clock.
  readAt(day, hour, minute = 0) {
    const at = dayOf(day) + hour * hourMs + minute * minuteMs;
    this.runUntil(dayText(at), (at % dayMs) / hourMs, true);
    this.record({ at, bytes: this.entry(at) });
    this.clock = at + secondMs;
  }

  // A number of readings from the clock on, a few minutes apart.
  take(count) {
    for (let taken = 0; taken < count; ++taken) {
      this.clock += takeSpacing;
      this.record({ at: this.clock, bytes: this.entry(this.clock) });
    }
  }

  // Every slot emptied and the head back where a new device has it.
  clear() {
    this.image.fill(0, pageSize);
    this.slots.fill(-1);
    this.head = { ...this.start };
    ++this.epoch;
  }

  // The head moved to a slot (page, offset) with every slot kept, as a reset may leave it.
  reset(page, offset) {
    this.head = { page, offset };
    ++this.epoch;
  }

  // The reading numbers the slots hold from the head on, newest first, up to an empty slot.
  get ring() {
    const ring = [];
    for (let back = 0, slot = slotOf(this.head); back < ringSlots && this.slots[slot] >= 0; ++back) {
      ring.push(this.slots[slot]);
      slot = (slot + 1) % ringSlots;
    }
    return ring;
  }

  // The log as an upload now would give it, with today as its reference date.
  upload(name) {
    const bytes = this.image.slice();
    const reference = calendar(this.clock);
    writeHeader(bytes, reference, this.head);
    return {
      name: name || `zurvo-${fileDate(this.clock)}.dat`,
      bytes,
      device: this,
      ring: this.ring,
      slots: [...this.slots],
      epoch: this.epoch,
      recorded: this.readings.length,
      day: reference[2],
      at: this.clock,
    };
  }
}

// The readings an upload's rows cover, newest first: back from the head through the days up to
// the reference day, then one reading more (of the month before), then no further.
function covered(upload) {
  const readings = [];
  for (const number of upload.ring) {
    readings.push(number);
    if (upload.device.readings[number].day > upload.day) break;
  }
  return readings;
}

// What merging a scenario's uploads of one device must give, from the device's truth: the
// readings any upload's rows cover, each as the earliest such upload's row, and the gap
// between them; `numbers`, the kept readings' numbers in the device's order, and `numberOf`,
// the reading each upload's row is. rowsOf(upload) gives the upload's rows as the module
// printed them.
export function expectedMerge(uploads, rowsOf) {
  const distinct = [...new Set(uploads.map((upload) => upload.original || upload))].sort((a, b) => a.at - b.at);
  const held = new Map();
  const numberOf = new Map();
  for (const upload of distinct) {
    const rows = rowsOf(upload);
    const numbers = covered(upload);
    if (rows.length !== numbers.length)
      throw new Error(`${upload.name}: the module printed ${rows.length} rows, the device expects ${numbers.length}`);
    numbers.forEach((number, back) => {
      const row = rows[rows.length - 1 - back];
      // The row's day and time are the reading's own, whatever month it was given.
      if (row.parts.slice(2).join() !== upload.device.readings[number].printed.join())
        throw new Error(`${upload.name}: "${row.line}" is not the device's reading there`);
      if (!held.has(number)) held.set(number, []);
      held.get(number).push(row);
      numberOf.set(row, number);
    });
  }
  const numbers = [...held.keys()].sort((a, b) => a - b);
  const kept = numbers.map((number) => held.get(number)[0]);
  // The device's readings that no row covers, each run after the printed row before it.
  const unprinted = [];
  for (const [index, number] of numbers.entries())
    for (let missing = numbers[index - 1] + 1; index > 0 && missing < number; ++missing)
      unprinted.push({ after: index - 1, number });
  return {
    csv: kept.map((row) => `${row.line}\r\n`).join(""),
    readings: numbers.length,
    uploads: distinct.length,
    first: numbers[0],
    numbers,
    numberOf,
    unprinted,
    gap: numbers.length ? numbers.at(-1) - numbers[0] + 1 - numbers.length : 0,
    conflicts: numbers.reduce((sum, number) => {
      const [first, ...others] = held.get(number);
      return sum + others.filter((row) => row.line !== first.line).length;
    }, 0),
  };
}

// The same bytes under another name: one upload, chosen twice.
const copyOf = (upload, name) => ({ ...upload, name, original: upload });

// Uploads at noon on each of the days, readings going on in between.
function uploadsOn(device, days, hour = noon) {
  return days.map((day) => {
    device.runUntil(day, hour);
    return device.upload();
  });
}

function everyDays(first, last, step) {
  const days = [];
  for (let at = dayOf(first); at <= dayOf(last); at += step * dayMs) days.push(dayText(at));
  return days;
}

// The readings between two uploads, for the scenarios whose point is how many there are.
const between = (earlier, later) => later.recorded - earlier.recorded;

// A device uploaded, cleared some days later and uploaded then (with nothing in it), and again
// a fortnight after.
function clearedDevice() {
  const device = new Device(10, "2026-12-01");
  const [before] = uploadsOn(device, ["2027-02-10"]);
  device.runUntil("2027-02-15", firstHour);
  device.clear();
  const cleared = device.upload("zurvo-cleared.dat");
  const [after] = uploadsOn(device, ["2027-03-01"]);
  return { before, cleared, after };
}

// Each scenario: its uploads in the order they are chosen, and what the merge must do: merge
// them (compared with expectedMerge), or refuse naming an upload with a reason. `gap`: whether
// the merge must leave readings undated; `premise`: what the device must have done for the
// scenario to mean what it says.
export const scenarios = [
  {
    id: "weekly",
    title: "weekly uploads of a new device, its ring filling and wrapping",
    gap: true,
    build() {
      const device = new Device(1, "2027-01-04");
      // Uploaded once before its first reading, with nothing to convert.
      device.runUntil("2027-01-04", firstHour);
      const fresh = device.upload("zurvo-new.dat");
      const uploads = [fresh, ...uploadsOn(device, everyDays("2027-01-08", "2027-05-28", 7))];
      const fills = uploads[1].ring.length < ringSlots && uploads.at(-1).ring.length === ringSlots;
      return { uploads, premise: fresh.ring.length === 0 && fills };
    },
  },
  {
    id: "any-order",
    title: "uploads chosen in any order",
    gap: true,
    build() {
      const device = new Device(2, "2026-11-20", { page: 4, offset: 250 });
      const uploads = uploadsOn(device, ["2027-03-05", "2027-03-12", "2027-03-20", "2027-04-02"]);
      return { uploads: [uploads[2], uploads[0], uploads[3], uploads[1]], premise: true };
    },
  },
  {
    id: "twice",
    title: "one upload chosen twice, and a byte-identical copy under another name",
    gap: false,
    build() {
      const device = new Device(3, "2026-12-01");
      const [first, second] = uploadsOn(device, ["2027-02-14", "2027-02-21"]);
      return { uploads: [second, first, second, copyOf(first, "telk.dat")], premise: true };
    },
  },
  {
    id: "month-ends",
    title: "uploads on each month's last day, after its readings",
    gap: false,
    build() {
      const device = new Device(4, "2026-10-10", { perDay: [1, 3] });
      const uploads = uploadsOn(device, ["2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30"], 23);
      return { uploads, premise: true };
    },
  },
  {
    id: "idle",
    title: "the same ring uploaded a month apart, the device idle in between",
    gap: false,
    build() {
      const device = new Device(5, "2027-02-01");
      const [first] = uploadsOn(device, ["2027-04-30"], 23);
      device.runUntil("2027-05-30", noon, true);
      // Named so that the names' order is not the uploads'.
      const last = device.upload("telk.dat");
      first.name = "zurvo.dat";
      return { uploads: [last, first], premise: between(first, last) === 0 };
    },
  },
  {
    id: "month-apart",
    title: "uploads a month apart: a gap",
    gap: true,
    build() {
      const device = new Device(6, "2026-12-15");
      return { uploads: uploadsOn(device, ["2027-01-10", "2027-02-20", "2027-03-25"]), premise: true };
    },
  },
  {
    id: "bridged",
    title: "a whole ring between the first and the last, bridged by one in the middle",
    gap: true,
    build() {
      const device = new Device(7, "2026-12-01");
      const uploads = uploadsOn(device, ["2027-01-10", "2027-03-01", "2027-05-01"]);
      return { uploads, premise: between(uploads[0], uploads[2]) >= ringSlots };
    },
  },
  {
    id: "two-devices",
    title: "two devices",
    build() {
      const device = new Device(8, "2026-12-01");
      const other = new Device(9, "2026-11-01");
      const [first] = uploadsOn(device, ["2027-03-10"]);
      const [stranger] = uploadsOn(other, ["2027-03-12"]);
      stranger.name = "telk.dat";
      const [last] = uploadsOn(device, ["2027-03-17"]);
      return {
        uploads: [stranger, last, first],
        refused: { upload: "telk.dat", reason: "device" },
        premise: stranger.ring.length === ringSlots,
      };
    },
  },
  {
    id: "cleared",
    title: "a device cleared between two uploads",
    build() {
      const { before, after } = clearedDevice();
      return { uploads: [after, before], refused: { upload: after.name, reason: "cleared" }, premise: true };
    },
  },
  {
    id: "cleared-uploaded",
    title: "a device cleared between two uploads, and uploaded right after the clearing",
    build() {
      // The empty log fits the later one, and the earlier too, whose ring is young: tied
      // through it, the two still are no one series.
      const { before, cleared, after } = clearedDevice();
      return {
        uploads: [after, before, cleared],
        refused: { upload: after.name, reason: "cleared" },
        premise: cleared.ring.length === 0 && before.ring.length < ringSlots,
      };
    },
  },
  {
    id: "two-new-devices",
    title: "a new device's empty log, which fits both, with its own later log and another new device's",
    build() {
      const device = new Device(12, "2027-01-04");
      device.runUntil("2027-01-04", firstHour);
      const fresh = device.upload("zurvo-new.dat");
      const [own] = uploadsOn(device, ["2027-02-01"]);
      const [stranger] = uploadsOn(new Device(13, "2027-01-10"), ["2027-02-03"]);
      stranger.name = "telk.dat";
      return {
        uploads: [own, stranger, fresh],
        refused: { upload: "telk.dat", reason: "cleared" },
        premise: fresh.ring.length === 0,
      };
    },
  },
  {
    id: "empty-logs",
    title: "two empty logs whose heads differ: which came first can't be told",
    build() {
      const devices = [new Device(14, "2027-01-04"), new Device(15, "2027-01-04", { page: 5, offset: 70 })];
      for (const device of devices) device.runUntil("2027-01-04", firstHour);
      const uploads = [devices[1].upload("zurvo-b.dat"), devices[0].upload("zurvo-a.dat")];
      return { uploads, refused: { upload: "zurvo-b.dat", reason: "ambiguous" }, premise: true };
    },
  },
  {
    id: "whole-ring",
    title: "a whole ring of readings in between",
    build() {
      const device = new Device(11, "2026-12-01");
      const [first, last] = uploadsOn(device, ["2027-01-10", "2027-05-01"]);
      const refused = { upload: last.name, reason: "far" };
      return { uploads: [first, last], refused, premise: between(first, last) >= ringSlots };
    },
  },
];

// Scenarios of the mutation round's survivors: the edges a merge can get wrong by one.
scenarios.push(
  {
    id: "one-between",
    title: "one reading between two uploads",
    gap: false,
    build() {
      const device = new Device(20, "2027-01-05");
      device.runUntil("2027-01-20", noon);
      const first = device.upload("zurvo-a.dat");
      device.readAt("2027-01-20", 15);
      const last = device.upload("zurvo-b.dat");
      return { uploads: [last, first], premise: between(first, last) === 1 };
    },
  },
  {
    id: "one-missing",
    title: "a single reading no upload printed",
    gap: 1,
    build() {
      const device = new Device(21, "2026-12-20");
      const [first] = uploadsOn(device, ["2027-01-31"]);
      device.readAt("2027-01-31", 14);
      device.readAt("2027-01-31", 16);
      device.runUntil("2027-02-01", 0, true);
      const [last] = uploadsOn(device, ["2027-02-10"]);
      return { uploads: [first, last], premise: between(first, last) > 2 };
    },
  },
  {
    id: "ring-apart-bridged",
    title: "two uploads exactly a ring of readings apart, bridged by a third",
    gap: false,
    build() {
      const device = new Device(22, "2026-12-01");
      device.runUntil("2027-02-10", noon);
      const first = device.upload("zurvo-a.dat");
      device.take(200);
      const middle = device.upload("zurvo-b.dat");
      device.take(ringSlots - 200);
      const last = device.upload("zurvo-c.dat");
      return { uploads: [first, last, middle], premise: between(first, last) === ringSlots };
    },
  },
  {
    id: "stranger-first",
    title: "another device's upload dated before the device's own",
    build() {
      const device = new Device(26, "2026-12-01");
      const [stranger] = uploadsOn(new Device(27, "2026-11-01"), ["2027-03-05"]);
      stranger.name = "telk.dat";
      const [first, last] = uploadsOn(device, ["2027-03-10", "2027-03-17"]);
      return {
        uploads: [first, last, stranger],
        // Told against the device's upload nearest after it, as none came before.
        refused: { upload: "telk.dat", reason: "device", other: first.name },
        premise: stranger.ring.length === ringSlots,
      };
    },
  },
  {
    id: "heads-one-apart",
    title: "two new devices whose heads are one slot apart",
    build() {
      const [one, two] = [new Device(23, "2027-01-04"), new Device(24, "2027-01-04")];
      one.readAt("2027-01-04", 9);
      two.readAt("2027-01-04", 8);
      two.readAt("2027-01-04", 10);
      const uploads = [two.upload("zurvo-b.dat"), one.upload("zurvo-a.dat")];
      return { uploads, refused: { upload: "zurvo-b.dat", reason: "cleared" }, premise: true };
    },
  },
  {
    id: "empty-beside-full",
    title: "a new device's empty log dated before another device's full ring",
    build() {
      const fresh = new Device(28, "2027-03-01");
      fresh.runUntil("2027-03-01", firstHour);
      const empty = fresh.upload("zurvo-new.dat");
      const [full] = uploadsOn(new Device(29, "2026-11-01"), ["2027-03-10"]);
      full.name = "telk.dat";
      return {
        uploads: [full, empty],
        refused: { upload: "telk.dat", reason: "far" },
        premise: empty.ring.length === 0 && full.ring.length === ringSlots,
      };
    },
  },
  {
    id: "reset",
    title: "a device reset over its readings, the first of them overwritten",
    build() {
      const device = new Device(25, "2027-01-04", { page: 4, offset: 250 });
      device.runUntil("2027-01-04", firstHour, true);
      device.take(60);
      const before = device.upload("zurvo-before.dat");
      // The head put back one slot, onto the newest reading, which the next one overwrites.
      device.reset(3, 170);
      device.runUntil("2027-01-05", noon, true);
      device.take(1);
      const after = device.upload("zurvo-after.dat");
      return {
        uploads: [after, before],
        // The reading overwritten is missing from the later ring, which no merge can tell.
        overwritten: true,
        refused: { upload: after.name, reason: "cleared" },
        premise: before.ring.length === 60 && after.ring.length === 60,
      };
    },
  },
);

// Of the earlier upload's readings (its written slots), how many the later still holds in the
// same slot, from what the device did: the true count a "cleared" refusal gives.
export function heldReadings(earlier, later) {
  const written = earlier.slots.filter((number) => number >= 0);
  const sameDevice = earlier.device === later.device;
  const held = earlier.slots.filter((number, slot) => number >= 0 && sameDevice && later.slots[slot] === number);
  return { earlierReadings: written.length, heldReadings: held.length };
}

// The uploads of several devices, or of one device's several rings, as the series a merge must
// make of them, from the device's truth: uploads with rows, of one device and between the same
// clears or resets, tied while fewer than a ring of readings come between one and the next;
// in the order of their earliest upload's day, ties by its name. Each series as expectedMerge
// gives it, with its uploads, and the names of the uploads with no rows.
export function expectedSeries(uploads, rowsOf) {
  const distinct = [...new Set(uploads.map((upload) => upload.original || upload))];
  const groups = [];
  for (const upload of [...distinct].sort((a, b) => a.recorded - b.recorded)) {
    if (rowsOf(upload).length === 0) continue;
    const group = groups.find(({ members }) => {
      const last = members.at(-1);
      return last.device === upload.device && last.epoch === upload.epoch && upload.recorded - last.recorded < ringSlots;
    });
    if (group) group.members.push(upload);
    else groups.push({ members: [upload] });
  }
  const earliest = (members) => [...members].sort(byDay)[0];
  groups.sort((a, b) => byDay(earliest(a.members), earliest(b.members)));
  return {
    series: groups.map(({ members }) => ({ ...expectedMerge(members, rowsOf), members })),
    empty: distinct.filter((upload) => rowsOf(upload).length === 0).sort(byDay).map((upload) => upload.name),
  };
}

// Uploads by their reference day, then name.
function byDay(a, b) {
  const [x, y] = [fileDate(a.at), fileDate(b.at)];
  return x < y ? -1 : x > y ? 1 : a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

// The day of each month from one month to another ("YYYY-MM"), as "YYYY-MM-DD".
function monthly(from, to, day) {
  const days = [];
  for (let at = dayOf(`${from}-01`); at <= dayOf(`${to}-01`); at = Date.UTC(calendar(at)[0], calendar(at)[1], 1))
    days.push(`${new Date(at).toISOString().slice(0, 7)}-${String(day).padStart(2, "0")}`);
  return days;
}

// Uploads named as a folder of dated subfolders names them: DAY/NAME.
function uploadsInFolders(device, days, name = "telk.dat", hour = noon) {
  return uploadsOn(device, days, hour).map((upload) => {
    upload.name = `${fileDate(upload.at).replace(/^(\d{4})(\d{2})(\d{2})$/, "$1-$2-$3")}/${name}`;
    return upload;
  });
}

// Each: uploads of several devices or rings in the order chosen, and why each series after the
// first is apart from those before it.
export const seriesScenarios = [
  {
    id: "two-sites-monthly",
    title: "two devices, each uploaded on the 10th of each month, their first uploads on one day",
    mostDated: true,
    build() {
      const site = new Device(31, "2026-08-01");
      const other = new Device(32, "2026-07-15", { page: 3, offset: 120 });
      const first = uploadsInFolders(site, monthly("2026-11", "2027-06", 10));
      const second = uploadsInFolders(other, monthly("2026-11", "2027-06", 10), "site2/telk.dat");
      return { uploads: [...first, ...second], apart: [null, "device"] };
    },
  },
  {
    id: "weekly-cleared",
    title: "weekly uploads, the device cleared and uploaded empty, then weekly again",
    build() {
      const device = new Device(33, "2026-12-20");
      const before = uploadsInFolders(device, everyDays("2027-01-04", "2027-03-01", 7));
      device.runUntil("2027-03-03", firstHour);
      device.clear();
      const empty = device.upload("2027-03-03/telk.dat");
      const after = uploadsInFolders(device, everyDays("2027-03-08", "2027-04-26", 7));
      return { uploads: [...after, empty, ...before], apart: [null, "cleared"] };
    },
  },
  {
    id: "irregular",
    title: "irregular uploads, two on a 31st, and another device's weekly ones",
    build() {
      const device = new Device(34, "2026-11-01");
      const uploads = uploadsInFolders(device, ["2027-01-03", "2027-01-31", "2027-02-17", "2027-03-31", "2027-05-02"]);
      const stranger = uploadsInFolders(new Device(35, "2026-10-01"), everyDays("2027-02-20", "2027-04-10", 7), "b/telk.dat");
      return { uploads: [...stranger, ...uploads], apart: [null, "device"] };
    },
  },
  {
    id: "idle-month",
    title: "a month with no readings before an upload: the readings before it fit either month",
    undated: true,
    build() {
      const device = new Device(37, "2026-12-01");
      const [first] = uploadsInFolders(device, ["2027-01-10"]);
      device.runUntil("2027-01-20", noon);
      device.runUntil("2027-03-05", 0, true);
      const [last] = uploadsInFolders(device, ["2027-03-10"]);
      return { uploads: [last, first], apart: [null] };
    },
  },
  {
    id: "late-newest",
    title: "an upload after an idle month dates its newest reading a month late; one reading after it",
    build() {
      const device = new Device(36, "2027-03-01");
      device.runUntil("2027-04-30", 22);
      // The newest reading late in the day, so that the one after the next upload is earlier.
      device.readAt("2027-04-30", 22, 30);
      device.runUntil("2027-05-30", noon, true);
      const late = device.upload("2027-05-30/telk.dat");
      device.readAt("2027-05-30", 15);
      device.readAt("2027-05-31", 9);
      device.runUntil("2027-06-01", 0, true);
      const [next] = uploadsInFolders(device, ["2027-06-10"]);
      return { uploads: [next, late], apart: [null], dated: 1 };
    },
  },
];

// A year of one device's uploads at noon on each of the days. Idle, it takes no reading in
// every other month and at most one on a day of the rest, so that whole months pass with none
// and many uploads hold one ring.
export function yearOfUploads(days, idle) {
  const device = new Device(52, "2027-01-01", idle ? { perDay: [0, 1] } : {});
  const quiet = (at) => idle && calendar(at)[1] % 2 === 0;
  return days.map((day) => {
    for (let today = device.clock - (device.clock % dayMs); today < dayOf(day); today += dayMs)
      device.runUntil(dayText(today + dayMs), 0, quiet(today));
    device.runUntil(day, noon, quiet(dayOf(day)));
    return device.upload();
  });
}

// The schedules a year of uploads follows: each Thursday, each day, each month's 10th.
export const yearSchedules = {
  weekly: everyDays("2027-01-07", "2027-12-30", 7),
  daily: everyDays("2027-01-01", "2027-12-31", 1),
  monthly: monthly("2027-01", "2027-12", 10),
};

// The module's rows for an upload, converted once.
export function converter(wasmModule) {
  const converted = new Map();
  return (upload) => {
    const bytes = upload.bytes;
    if (!converted.has(bytes)) {
      const run = runZurvodat(wasmModule, ["zurvodat", "-c"], { bytes, size: bytes.length });
      if (run.status !== 0) throw new Error(`${upload.name}: the module refused the log (status ${run.status})`);
      converted.set(bytes, readRows(run.out));
    }
    return converted.get(bytes);
  };
}

// Every scenario's uploads in DIR/ID/, the merged CSV it expects as DIR/ID/merged.csv, and
// DIR/index.json: per scenario its folder, its files in the order to choose them, and
// { merge: "done", gap, readings, uploads, csv } or { merge: "refused", upload, reason }.
function writeScenarios(wasmModule, dir) {
  const rowsOf = converter(wasmModule);
  const index = [];
  for (const scenario of scenarios) {
    const { uploads, refused } = scenario.build();
    const folder = path.join(dir, scenario.id);
    fs.mkdirSync(folder, { recursive: true });
    for (const upload of uploads) fs.writeFileSync(path.join(folder, upload.name), upload.bytes);
    const entry = { scenario: scenario.id, title: scenario.title, files: uploads.map((upload) => upload.name) };
    if (refused) Object.assign(entry, { merge: "refused" }, refused);
    else {
      const expected = expectedMerge(uploads, rowsOf);
      fs.writeFileSync(path.join(folder, "merged.csv"), expected.csv);
      const { gap, readings, uploads: distinct } = expected;
      Object.assign(entry, { merge: "done", gap, readings, uploads: distinct, csv: `${scenario.id}/merged.csv` });
    }
    index.push(entry);
  }
  fs.writeFileSync(path.join(dir, "index.json"), `${JSON.stringify(index, null, 2)}\n`);
  writeSeriesScenarios(rowsOf, path.join(dir, "series"));
}

// Every series scenario's uploads in DIR/ID/, at their paths (dated subfolders), each series'
// CSV as DIR/ID/series-I.csv, and DIR/index.json: per scenario its folder, its files in the
// order to choose them, the uploads with no rows, and per series in order its uploads, printed
// readings, gap and CSV.
function writeSeriesScenarios(rowsOf, dir) {
  const index = [];
  for (const scenario of seriesScenarios) {
    const { uploads } = scenario.build();
    const folder = path.join(dir, scenario.id);
    for (const upload of uploads) {
      fs.mkdirSync(path.dirname(path.join(folder, upload.name)), { recursive: true });
      fs.writeFileSync(path.join(folder, upload.name), upload.bytes);
    }
    const { series, empty } = expectedSeries(uploads, rowsOf);
    const told = series.map((one, at) => {
      const csv = `${scenario.id}/series-${at + 1}.csv`;
      fs.writeFileSync(path.join(dir, csv), one.csv);
      return { uploads: one.uploads, readings: one.readings, gap: one.gap, csv };
    });
    const files = uploads.map((upload) => upload.name);
    index.push({ scenario: scenario.id, title: scenario.title, files, empty, series: told });
  }
  fs.writeFileSync(path.join(dir, "index.json"), `${JSON.stringify(index, null, 2)}\n`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [moduleFile, dir] = process.argv.slice(2);
  if (!moduleFile || !dir) {
    console.error("usage: node device.js MODULE.wasm OUTDIR");
    process.exit(2);
  }
  writeScenarios(new WebAssembly.Module(fs.readFileSync(moduleFile)), dir);
}
