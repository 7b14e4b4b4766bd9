// The dating of readings no upload printed, run by run, against every dating there is: a
// reading is dated exactly where every month assignment between the bounds (real calendar
// times, never decreasing) gives it one month. Also the calendar the dating and the plot take
// a printed time to be:
//   node dating_test.js
import assert from "node:assert/strict";
import { test } from "node:test";
import { dateRun, datedLine } from "../../web/dating.js";
import { compareFields, isCalendarTime, readRow } from "../../web/rows.js";

// The real months from the lower bound's to the upper bound's.
function monthsBetween(lower, upper) {
  const months = [];
  for (let [year, month] = [lower[0], Math.max(lower[1], 1)]; compareFields([year, month], upper) <= 0; ) {
    if (month <= 12) months.push([year, month]);
    [year, month] = month >= 12 ? [year + 1, 1] : [year, month + 1];
  }
  return months;
}

// Every dating of the run, tried one by one: for each reading, the one month all give it, or
// null.
function fixedByEveryDating(lower, stamps, upper) {
  const months = monthsBetween(lower, upper);
  const seen = stamps.map(() => new Map());
  let datings = 0;
  const place = (index, before, chosen) => {
    if (index === stamps.length) {
      if (compareFields(before, upper) > 0) return;
      ++datings;
      chosen.forEach((month, at) => seen[at].set(month.join(), month));
      return;
    }
    for (const month of months) {
      const time = [...month, ...stamps[index]];
      if (isCalendarTime(time) && compareFields(time, before) >= 0) place(index + 1, time, [...chosen, month]);
    }
  };
  place(0, lower, []);
  return seen.map((fits) => (datings && fits.size === 1 ? [...fits.values()][0] : null));
}

const at = (day, hour = 12, minute = 0, second = 0) => [day, hour, minute, second];
// Each run: its lower bound, its readings' days and times, its upper bound, and the months the
// readings must get (null: undated).
const runs = [
  {
    name: "one month boundary",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(3)],
    upper: [2027, 2, 10, 12, 0, 0],
    months: [[2027, 1], [2027, 2]],
  },
  {
    name: "two month boundaries",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(5), at(28), at(2)],
    upper: [2027, 3, 10, 12, 0, 0],
    months: [[2027, 1], [2027, 2], [2027, 2], [2027, 3]],
  },
  {
    name: "a month with no readings: either side fits",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(5)],
    upper: [2027, 3, 10, 12, 0, 0],
    months: [null, null],
  },
  {
    name: "a month with no readings, the bounds close enough for one dating",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(8)],
    upper: [2027, 3, 5, 12, 0, 0],
    months: [[2027, 1], [2027, 2]],
  },
  {
    name: "equal times, the bound's among them",
    lower: [2027, 1, 31, 10, 0, 0],
    stamps: [at(31, 10), at(31, 10)],
    upper: [2027, 2, 5, 0, 0, 0],
    months: [[2027, 1], [2027, 1]],
  },
  {
    name: "a day only a later month has",
    lower: [2027, 1, 31, 12, 0, 0],
    stamps: [at(31, 8)],
    upper: [2027, 4, 1, 0, 0, 0],
    months: [[2027, 3]],
  },
  {
    name: "December into January",
    lower: [2026, 12, 20, 0, 0, 0],
    stamps: [at(28), at(3)],
    upper: [2027, 1, 10, 0, 0, 0],
    months: [[2026, 12], [2027, 1]],
  },
  {
    name: "the 29th of February in a leap year",
    lower: [2028, 2, 20, 0, 0, 0],
    stamps: [at(29)],
    upper: [2028, 3, 10, 0, 0, 0],
    months: [[2028, 2]],
  },
  {
    name: "the 29th of February in a common year: no month fits",
    lower: [2027, 2, 20, 0, 0, 0],
    stamps: [at(29)],
    upper: [2027, 3, 10, 0, 0, 0],
    months: [null],
  },
  {
    name: "a time of 24:00 in the ring: the whole run undated",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(26, 24)],
    upper: [2027, 1, 31, 0, 0, 0],
    months: [null, null],
  },
  {
    name: "a minute of 60",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25, 8, 60)],
    upper: [2027, 1, 31, 0, 0, 0],
    months: [null],
  },
  {
    name: "a second of 60",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(26, 8, 0, 60)],
    upper: [2027, 1, 31, 0, 0, 0],
    months: [null, null],
  },
  {
    name: "L after U",
    lower: [2027, 2, 15, 0, 0, 0],
    stamps: [at(12)],
    upper: [2027, 2, 10, 12, 0, 0],
    months: [null],
  },
  {
    name: "more steps back than the months between allow",
    lower: [2027, 1, 20, 10, 0, 0],
    stamps: [at(25), at(5), at(28), at(2)],
    upper: [2027, 2, 28, 0, 0, 0],
    months: [null, null, null, null],
  },
  {
    // L printed on its upload's day a month late (the device idle in between): the bound is
    // that day's start, and the reading after the upload, earlier in the day than L, fits.
    name: "L printed a month late, a reading after its upload earlier in the day",
    lower: [2027, 5, 30, 0, 0, 0],
    stamps: [at(30, 15)],
    upper: [2027, 5, 31, 9, 0, 0],
    months: [[2027, 5]],
  },
  {
    name: "the same with L as printed for the bound: no dating fits",
    lower: [2027, 5, 30, 23, 0, 0],
    stamps: [at(30, 15)],
    upper: [2027, 5, 31, 9, 0, 0],
    months: [null],
  },
  {
    name: "an upper bound printed on a day its month lacks",
    lower: [2027, 1, 25, 0, 0, 0],
    stamps: [at(28), at(30, 8)],
    upper: [2027, 2, 30, 12, 0, 0],
    months: [[2027, 1], [2027, 1]],
  },
];

test("a run is dated exactly where every dating agrees", async (t) => {
  for (const run of runs)
    await t.test(run.name, () => {
      const { lower, stamps, upper, months } = run;
      assert.deepEqual(fixedByEveryDating(lower, stamps, upper), months, "the table against every dating");
      assert.deepEqual(dateRun(lower, stamps, upper), months, "the two passes");
    });
});

test("the two passes against every dating, on random short runs", () => {
  let state = 7;
  const random = (limit) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % limit;
  };
  let fixed = 0;
  for (let trial = 0; trial < 3000; ++trial) {
    const stamp = () => [1 + random(31), random(25), random(61), random(3) * 20];
    const lower = [2027, 1 + random(12), 1 + random(31), random(24), 0, 0];
    const later = lower[1] + random(3);
    const upper = [2027 + Math.floor((later - 1) / 12), ((later - 1) % 12) + 1, 1 + random(31), random(24), 0, 0];
    const stamps = Array.from({ length: 1 + random(4) }, stamp);
    const expected = fixedByEveryDating(lower, stamps, upper);
    assert.deepEqual(dateRun(lower, stamps, upper), expected, JSON.stringify({ lower, stamps, upper }));
    fixed += expected.filter(Boolean).length;
  }
  assert.ok(fixed > 500, `only ${fixed} readings fixed: the runs test too little`);
});

test("a dated reading's row reads back as the program writes rows", () => {
  const row = readRow(datedLine([2027, 3], [5, 9, 30, 7], '"0123456789C",12'));
  assert.deepEqual(row.parts, [2027, 3, 5, 9, 30, 7]);
  assert.equal(row.line, '2027/03/05 09:30:07,"0123456789C",12');
  assert.equal(row.when, Date.UTC(2027, 2, 5, 9, 30, 7));
});

test("which printed times are calendar times", () => {
  const cases = [
    [[2026, 12, 31, 23, 59, 59], true],
    [[2026, 12, 1, 0, 0, 0], true],
    [[2026, 12, 32, 0, 0, 0], false],
    [[2026, 11, 31, 0, 0, 0], false],
    [[2026, 13, 1, 0, 0, 0], false],
    [[2026, 0, 1, 0, 0, 0], false],
    [[2026, 1, 0, 0, 0, 0], false],
    [[2028, 2, 29, 0, 0, 0], true],
    [[2027, 2, 29, 0, 0, 0], false],
    [[2027, 1, 1, 24, 0, 0], false],
    [[2027, 1, 1, 23, 60, 0], false],
    [[2027, 1, 1, 23, 59, 60], false],
  ];
  for (const [parts, real] of cases) assert.equal(isCalendarTime(parts), real, parts.join());
  const december = readRow('2026/12/31 23:59:59,"0123456789C",12');
  assert.equal(december.when, Date.UTC(2026, 11, 31, 23, 59, 59));
  for (const time of ["2027/01/01 24:00:00", "2027/01/01 10:60:00", "2026/12/32 10:00:00"])
    assert.equal(readRow(`${time},"0123456789C",12`).when, null, time);
});
