// A year and month for the readings no upload printed, where only one fits. A ring slot keeps
// a reading's day, hour, minute and second; its place in the device's order puts it between
// two printed readings, and the device's times never run backwards. A dating of a run gives
// each of its readings a month such that each is a real calendar time and the times, from a
// lower bound through the run to an upper one, never decrease (readings in one second are
// allowed). The earliest such dating and the latest bound every other, so a reading is fixed
// exactly where the two agree.
import { compareFields, isCalendarTime } from "./rows.js";

const monthsPerYear = 12;

// The months after and before a year and month. A month outside 1 to 12, as a header can
// give one, steps to the nearest real month on that side, so no real month is skipped.
const nextMonth = ([year, month]) => (month >= monthsPerYear ? [year + 1, 1] : [year, Math.max(month + 1, 1)]);
const previousMonth = ([year, month]) =>
  month <= 1 ? [year - 1, monthsPerYear] : [year, Math.min(month - 1, monthsPerYear)];

// From the lower bound forwards, each reading in the first month that makes it a calendar time
// no earlier than the one before it; null when that runs past the upper bound.
function earliest(lower, stamps, upper) {
  let month = lower.slice(0, 2);
  let before = lower;
  const months = [];
  for (const stamp of stamps) {
    for (;;) {
      if (compareFields(month, upper) > 0) return null;
      const time = [...month, ...stamp];
      if (isCalendarTime(time) && compareFields(time, before) >= 0) break;
      month = nextMonth(month);
    }
    months.push(month);
    before = [...month, ...stamp];
  }
  return compareFields(before, upper) <= 0 ? months : null;
}

// The same from the upper bound backwards.
function latest(lower, stamps, upper) {
  let month = upper.slice(0, 2);
  let after = upper;
  const months = new Array(stamps.length);
  for (let index = stamps.length - 1; index >= 0; --index) {
    for (;;) {
      if (compareFields(month, lower) < 0) return null;
      const time = [...month, ...stamps[index]];
      if (isCalendarTime(time) && compareFields(time, after) <= 0) break;
      month = previousMonth(month);
    }
    months[index] = month;
    after = [...month, ...stamps[index]];
  }
  return compareFields(after, lower) >= 0 ? months : null;
}

// For each reading of a run (its day, hour, minute and second), the [year, month] every dating
// gives it, or null where datings differ. lower and upper: year, month, day, hour, minute and
// second. A run that no dating fits stays undated as a whole, as does one that holds a reading
// no month makes a calendar time: each pass then runs past the other bound.
export function dateRun(lower, stamps, upper) {
  const [first, last] = [earliest(lower, stamps, upper), latest(lower, stamps, upper)];
  if (!first || !last) return stamps.map(() => null);
  return first.map((month, index) => (compareFields(month, last[index]) === 0 ? month : null));
}

const padded = (value, width) => String(value).padStart(width, "0");

// A dated reading's row as the program would print it in that month: its date and time, then
// the code and level columns.
export function datedLine([year, month], [day, hour, minute, second], columns) {
  const date = `${padded(year, 4)}/${padded(month, 2)}/${padded(day, 2)}`;
  return `${date} ${padded(hour, 2)}:${padded(minute, 2)}:${padded(second, 2)},${columns}`;
}
