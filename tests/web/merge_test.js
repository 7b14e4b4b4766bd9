// The merge of several uploads under node: each scenario's uploads of the simulated device
// converted by the module itself, merged, and held byte for byte against what the device says
// the merge must give (or the refusal it must make); a year of uploads on each schedule, each
// merged row the device's reading in its place; the relations found by hashing against a
// slot-by-slot walk; one series per device, and the readings no upload printed dated only
// where the device's true time is the one that fits:
//   ZURVODAT_WASM=MODULE.wasm node --test merge_test.js
import assert from "node:assert/strict";
import fs from "node:fs";
import { describe, test } from "node:test";
import {
  converter,
  Device,
  expectedMerge,
  expectedSeries,
  heldReadings,
  logOfReading,
  scenarios,
  seriesScenarios,
  yearOfUploads,
  yearSchedules,
} from "./device.js";
import { generator } from "./seeded.js";
import { mergedCsv, mergeSeries, mergeUploads, refusalReasons, relationSteps } from "../../web/merge.js";
import { ringHead, slotBytes, slotCount, stepsBack } from "../../web/ring.js";
import { compareFields, compareTimes } from "../../web/rows.js";
import { texts } from "../../web/texts.js";
import "./dating_test.js";
import { fromEnvironment } from "./inputs.js";

const [moduleFile] = fromEnvironment("ZURVODAT_WASM");
const everyOrderUpTo = 4;
const rowsOf = converter(new WebAssembly.Module(fs.readFileSync(moduleFile)));

function orders(items) {
  if (items.length <= 1) return [items];
  return items.flatMap((item, index) => {
    const rest = [...items.slice(0, index), ...items.slice(index + 1)];
    return orders(rest).map((order) => [item, ...order]);
  });
}

const given = (uploads) => uploads.map((upload) => ({ name: upload.name, bytes: upload.bytes, rows: rowsOf(upload) }));
const namesOf = (uploads) => uploads.map((upload) => upload.name).join(", ");

// Every order of a few uploads; of more, the order given and its reverse.
const triedOrders = (uploads) => (uploads.length <= everyOrderUpTo ? orders(uploads) : [uploads, [...uploads].reverse()]);

// The device's runs of unprinted readings, as the merge's gaps tell them.
function expectedGaps(expected) {
  const runs = [];
  for (const { after } of expected.unprinted)
    if (runs.at(-1)?.after === after) runs.at(-1).readings++;
    else runs.push({ after, readings: 1 });
  return runs;
}

// A merged result (mergeUploads' or one series of mergeSeries) against the device's truth.
function assertMerged(result, expected, chosen) {
  const at = ` (chosen as ${chosen})`;
  assert.equal(mergedCsv(result.rows), expected.csv, `the merged rows${at}`);
  assert.deepEqual(result.gaps, expectedGaps(expected), `the runs no upload printed${at}`);
  assert.equal(result.gap, expected.unprinted.length, `the gap${at}`);
  const { conflicts } = result;
  assert.equal(conflicts.length, expected.conflicts, `the conflicts${at}`);
  for (const { index, kept, other } of conflicts) {
    assert.equal(result.rows[index], kept, `a conflict's kept row is the series'${at}`);
    assert.notEqual(kept.line, other.line, `a conflict that is none${at}`);
  }
}

// A "cleared" refusal or relation holds as many of the earlier's readings as the device says.
function assertHeld(held, uploads) {
  const byName = (name) => uploads.find((upload) => upload.name === name);
  const { earlierReadings, heldReadings: count } = held;
  assert.deepEqual({ earlierReadings, heldReadings: count }, heldReadings(byName(held.earlier), byName(held.later)));
}

describe("the merge against the simulated device", () => {
  for (const scenario of scenarios)
    test(`${scenario.id}: ${scenario.title}`, () => {
      const { uploads, refused, premise } = scenario.build();
      assert.ok(premise, "the device did what the scenario is about");
      const expected = refused ? null : expectedMerge(uploads, rowsOf);
      if (typeof scenario.gap === "number") assert.equal(expected.gap, scenario.gap, "the device's gap");
      else if (scenario.gap !== undefined) assert.equal(expected.gap > 0, scenario.gap, "whether the device leaves a gap");
      for (const chosen of triedOrders(uploads)) {
        const result = mergeUploads(given(chosen));
        if (!refused) {
          assert.equal(result.kind, "merged", `refused ${result.upload} (${result.reason}) (chosen as ${namesOf(chosen)})`);
          assert.equal(result.readings, expected.readings);
          assert.equal(result.uploads, expected.uploads);
          assertMerged(result, expected, namesOf(chosen));
          continue;
        }
        const { kind, upload, reason, other } = result;
        const told = { kind, upload, reason, ...(refused.other && { other }) };
        assert.deepEqual(told, { kind: "refused", ...refused }, `chosen as ${namesOf(chosen)}`);
        if (reason === refusalReasons.cleared) assertHeld(result.held, uploads);
        else assert.equal(result.held, undefined, "only a cleared refusal counts what is held");
      }
    });

  test("the reset device's later upload holds all but one of the earlier's readings", () => {
    const { uploads } = scenarios.find((scenario) => scenario.id === "reset").build();
    const { held } = mergeUploads(given(uploads));
    assert.deepEqual(held, { earlier: "zurvo-before.dat", later: "zurvo-after.dat", earlierReadings: 60, heldReadings: 59 });
  });

  test("files that read alike count once, as copies of the first chosen", () => {
    const { uploads } = scenarios.find((scenario) => scenario.id === "twice").build();
    const [first, second] = uploads;
    // Past what the program reads, the two differ.
    const longer = { name: "longer.dat", bytes: Uint8Array.of(...first.bytes, 1, 2, 3), rows: rowsOf(first) };
    const result = mergeUploads([...given([first, second]), longer]);
    assert.deepEqual(result.copies, [{ name: "longer.dat", sameAs: first.name }]);
  });
});

// Every reading of a series, from its first printed to its last, against the device: a printed
// one as the device's reading in its place, a dated one at the device's true time, an undated
// one with its day and time.
function assertDatedTruly(series, truth) {
  const { device } = truth.members[0];
  assert.equal(series.readings.length, series.printed + series.gap, "every reading of the series once");
  for (const [index, reading] of series.readings.entries()) {
    const { time, printed } = device.readings[truth.first + index];
    if (reading.dated) assert.deepEqual(reading.row.parts, time, `reading ${index + 1} dated at the device's time`);
    else if (reading.row) assert.equal(truth.numberOf.get(reading.row), truth.first + index, `reading ${index + 1}'s row`);
    else assert.deepEqual(reading.stamp, printed, `reading ${index + 1}'s day and time`);
  }
  const dated = series.readings.filter((reading) => reading.dated).length;
  assert.deepEqual([series.dated, series.undated], [dated, series.gap - dated], "the dated and undated counts");
}

// The series the merge makes of some uploads, against the device's: which uploads each holds,
// its rows, gap and conflicts, its readings' dates, and why it is apart from those before it.
// With `overwritten`, only which uploads each series holds and why they are apart: a reading
// overwritten by a reset is missing from the device's order as the later ring shows it.
function assertSeries(uploads, apart, chosen, overwritten = false) {
  const expected = expectedSeries(uploads, rowsOf);
  const result = mergeSeries(given(chosen));
  assert.equal(result.refused, null, "no refusal");
  assert.deepEqual(result.empty, expected.empty, "the uploads with no rows");
  assert.deepEqual(result.series.map((series) => series.apart?.reason ?? null), apart, "why the series are apart");
  // An upload by its name in the choice, as the one of those that read alike chosen first.
  const original = (name) => {
    const upload = chosen.find((candidate) => candidate.name === name);
    return upload.original || upload;
  };
  for (const [index, series] of result.series.entries()) {
    const truth = expected.series[index];
    const held = series.uploads.map(original);
    assert.ok(held.length === truth.members.length && held.every((upload) => truth.members.includes(upload)), `series ${index + 1}'s uploads`);
    if (series.apart?.reason === refusalReasons.cleared) assertHeld(series.apart.held, uploads);
    if (overwritten) continue;
    assert.equal(series.printed, truth.readings);
    assertMerged(series, truth, namesOf(chosen));
    assertDatedTruly(series, truth);
  }
  return result;
}

// Why each series of a merge scenario is apart from those before it.
const apartIn = {
  "two-devices": [null, "device"],
  cleared: [null, "cleared"],
  "cleared-uploaded": [null, "cleared"],
  "two-new-devices": [null, "cleared"],
  "empty-logs": [],
  "whole-ring": [null, "far"],
  "stranger-first": [null, "device"],
  "heads-one-apart": [null, "cleared"],
  "empty-beside-full": [null],
  reset: [null, "cleared"],
};

describe("one series per device", () => {
  for (const scenario of scenarios)
    test(`${scenario.id}: ${scenario.title}`, () => {
      const { uploads, overwritten } = scenario.build();
      for (const chosen of [uploads, [...uploads].reverse()])
        assertSeries(uploads, apartIn[scenario.id] ?? [null], chosen, overwritten);
    });

  for (const scenario of seriesScenarios)
    test(`${scenario.id}: ${scenario.title}`, () => {
      const { uploads, apart, dated } = scenario.build();
      for (const chosen of [uploads, [...uploads].reverse()]) {
        const { series } = assertSeries(uploads, apart, chosen);
        if (dated !== undefined) assert.equal(series.reduce((sum, { dated: count }) => sum + count, 0), dated);
        if (scenario.undated) assert.ok(series.every((one) => one.undated > 0 && one.dated === 0), "nothing dated");
        if (scenario.mostDated)
          for (const { gap, dated: count } of series) assert.ok(gap > 0 && count > gap / 2, `${count} of ${gap} dated`);
      }
    });

  test("a dated reading's row is the row the program prints for it at its true time", () => {
    const { uploads } = seriesScenarios.find((scenario) => scenario.id === "two-sites-monthly").build();
    const [series] = mergeSeries(given(uploads)).series;
    const truth = expectedSeries(uploads, rowsOf).series[0];
    const { readings } = truth.members[0].device;
    let dated = 0;
    for (const [index, reading] of series.readings.entries()) {
      if (!reading.dated) continue;
      const [row] = rowsOf(logOfReading(readings[truth.first + index]));
      assert.equal(reading.row.line, row.line);
      ++dated;
    }
    assert.ok(dated > 0, "readings dated");
  });

  test("a series made of one upload's ring with its head moved: the order can't be told", () => {
    const [upload] = scenarios.find((scenario) => scenario.id === "month-ends").build().uploads;
    const moved = Uint8Array.from(upload.bytes);
    // The same slots, the head one slot older: each fits the other, with readings between.
    const head = ringHead(moved) + 1;
    moved[40] = ((head % 51) * 10) & 0xff;
    moved[41] = ((head % 51) * 10) >> 8;
    moved[43] = (Math.floor(head / 51) + 1) << 2;
    const rows = rowsOf({ name: "moved", bytes: moved });
    const result = mergeSeries([...given([upload]), { name: "moved.dat", bytes: moved, rows }]);
    assert.equal(result.refused?.reason, refusalReasons.ambiguous);
    assert.deepEqual(result.series, []);
  });
});

// The device's reading numbers of merged rows, each row as the upload that printed it.
const numbersOf = (rows, expected) => rows.map((row) => expected.numberOf.get(row));

// Whether the device's readings, in its order, never run backwards in their true times.
const neverBackwards = ({ readings }) => readings.every((reading, at) => !at || compareFields(reading.time, readings[at - 1].time) >= 0);

// The most days between two readings in a row, by their true times.
function longestPause({ readings }) {
  const day = ({ time: [year, month, date] }) => Date.UTC(year, month - 1, date) / 86400000;
  return readings.reduce((longest, reading, at) => (at ? Math.max(longest, day(reading) - day(readings[at - 1])) : 0), 0);
}
const monthDays = 28;

describe("a year of uploads, merged in the device's order of readings", () => {
  for (const [schedule, days] of Object.entries(yearSchedules))
    for (const idle of [false, true])
      test(`${schedule}, ${idle ? "idle" : "busy"}`, () => {
        const uploads = yearOfUploads(days, idle);
        const { device } = uploads[0];
        assert.ok(neverBackwards(device), "the device's own order");
        assert.equal(idle, longestPause(device) >= monthDays, "whether a month passes with no reading");
        const expected = expectedMerge(uploads, rowsOf);
        for (const chosen of [uploads, [...uploads].reverse()]) {
          const merged = mergeUploads(given(chosen));
          assert.equal(merged.kind, "merged", `refused ${merged.upload} (${merged.reason})`);
          assert.deepEqual(numbersOf(merged.rows, expected), expected.numbers, "the merged readings' order");
          assertMerged(merged, expected, namesOf(chosen));
          assertSeries(uploads, [null], chosen);
        }
      });

  // As reported: row 1469 goes from 2027/12/30 back to 2027/11/30. The readings after the 25
  // November upload and before the one of November that the 2 December upload prints are
  // printed first by the last upload, which dates them into its own month, as the program
  // dates every reading whose day is not past the reference day. The rows step back where
  // that run ends; the readings do not.
  test("weekly, busy: the rows step back only where the program dated an older month into the reference month", () => {
    const uploads = yearOfUploads(yearSchedules.weekly, false);
    const { readings } = uploads[0].device;
    const expected = expectedMerge(uploads, rowsOf);
    const merged = mergeUploads(given(uploads));
    const numbers = numbersOf(merged.rows, expected);
    const trulyDated = (index) => merged.rows[index].parts.join() === readings[numbers[index]].time.join();
    const backs = merged.rows.flatMap((row, index) => (index && compareTimes(row, merged.rows[index - 1]) < 0 ? [index] : []));
    assert.ok(backs.length > 0, "the rows step back");
    for (const index of backs) {
      assert.ok(numbers[index] > numbers[index - 1], `row ${index + 1} is a later reading`);
      assert.ok(!trulyDated(index - 1) && trulyDated(index), `row ${index} is misdated, row ${index + 1} is not`);
    }
  });
});

// The relation the merge must find, walked slot by slot as the merge once did: b follows a by k
// readings when b's slots, but for its k newest, are a's.
function walkedSteps(a, b) {
  const steps = stepsBack(ringHead(a), ringHead(b));
  for (let back = steps; back < slotCount; ++back) {
    const slot = (ringHead(b) + back) % slotCount;
    if (!slotBytes(a, slot).every((byte, index) => byte === slotBytes(b, slot)[index])) return -1;
  }
  return steps;
}

// Uploads of a few devices on random days, some cleared, each now and then with one byte of a
// slot changed, so that rings agree on all but a slot.
function randomUploads(seed) {
  const random = generator(seed);
  const uploads = [];
  for (let index = 0; index < 3; ++index) {
    const device = new Device(seed * 10 + index, "2026-11-01", { page: 1 + random(7), offset: 10 * random(51), perDay: [0, 4] });
    for (let day = 0; day < 120; day += 1 + random(20)) {
      device.runUntil(new Date(Date.UTC(2026, 11, 1 + day)).toISOString().slice(0, 10), random(24), random(6) === 0);
      if (random(15) === 0) device.clear();
      const upload = device.upload(`u${uploads.length}.dat`);
      if (random(4) === 0) upload.bytes[512 * (1 + random(7)) + random(510)] ^= 1 << random(8);
      uploads.push(upload);
      if (random(5) === 0) uploads.push({ ...upload, name: `u${uploads.length}.dat` });
    }
  }
  return uploads;
}

test("the relations found by hashing are those a slot-by-slot walk finds", () => {
  let related = 0;
  for (let seed = 1; seed <= 40; ++seed) {
    const uploads = randomUploads(seed);
    const found = relationSteps(uploads);
    for (const [a, first] of uploads.entries())
      for (const [b, second] of uploads.entries()) {
        if (a === b) continue;
        const walked = walkedSteps(first.bytes, second.bytes);
        assert.equal(found[a][b], walked, `seed ${seed}: ${first.name} then ${second.name}`);
        related += walked >= 0 ? 1 : 0;
      }
  }
  // The random logs must relate often enough for the comparison to mean something.
  assert.ok(related > 1000, `only ${related} related pairs`);
});

test("the page words every refusal in both languages", () => {
  const keys = (object) => Object.keys(object).sort();
  for (const [language, { merge }] of Object.entries(texts)) {
    assert.ok(merge, `${language} has merge texts`);
    assert.deepEqual(keys(merge), keys(texts.ja.merge), `${language}'s merge texts are Japanese's`);
    for (const reason of Object.values(refusalReasons))
      assert.equal(typeof merge.reasons[reason], "function", `${language} has words for "${reason}"`);
  }
});

