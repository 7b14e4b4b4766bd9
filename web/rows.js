// The program's rows read back as printed. The page never dates or formats a row itself: a
// row's date and time are its own text, and a field that is wider than usual (a second of
// 200, a month of 0 or 13) is read as it stands. Only the plot and the sheet need a row as a
// point in time, and a row whose printed time is no calendar time gets none.

const lineEnd = "\r\n";
const printedTime = /^(\d+)\/(\d+)\/(\d+) (\d+):(\d+):(\d+)$/;
const hoursPerDay = 24;
const minutesPerHour = 60;
const secondsPerMinute = 60;
const monthsPerYear = 12;

// Date.UTC takes years below this one for years of the 1900s.
const firstFullYear = 100;
const monthLengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const february = 2;
const isLeapYear = (year) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;

// The last day of a month of the Gregorian calendar (month 1 to 12); a year below 100 as
// Date.UTC takes it.
function monthLength(year, month) {
  if (year < firstFullYear) return new Date(Date.UTC(year, month, 0)).getUTCDate();
  return month === february && isLeapYear(year) ? monthLengths[month - 1] + 1 : monthLengths[month - 1];
}

// Milliseconds of UTC for a printed time that names a real moment, or null: the log has no
// time zone, and UTC has no daylight-saving hour to skip or repeat.
function calendarTime(parts) {
  if (!isCalendarTime(parts)) return null;
  const [year, month, day, hour, minute, second] = parts;
  if (year >= firstFullYear) return Date.UTC(year, month - 1, day, hour, minute, second);
  const when = new Date(0);
  // Set apart from the two-digit years that Date.UTC would move into the 1900s.
  when.setUTCFullYear(year, month - 1, day);
  when.setUTCHours(hour, minute, second, 0);
  return when.getTime();
}

// Whether a year, month, day, hour, minute and second name a real moment of the calendar.
export function isCalendarTime([year, month, day, hour, minute, second]) {
  if (month < 1 || month > monthsPerYear || day < 1 || day > monthLength(year, month)) return false;
  return hour < hoursPerDay && minute < minutesPerHour && second < secondsPerMinute;
}

// One printed row: the date and time before the first comma, the code between quotes, the
// level after the last comma; null for a line that is none of the program's rows.
export function readRow(line) {
  const firstComma = line.indexOf(",");
  const lastComma = line.lastIndexOf(",");
  if (firstComma < 0 || lastComma === firstComma) return null;
  const time = line.slice(0, firstComma);
  const fields = printedTime.exec(time);
  const quoted = line.slice(firstComma + 1, lastComma);
  const level = line.slice(lastComma + 1).trim();
  if (!fields || !/^"[^"]*"$/.test(quoted) || !/^\d+$/.test(level)) return null;
  const parts = fields.slice(1).map(Number);
  return {
    line,
    time,
    code: quoted.slice(1, -1).trim(),
    level: Number(level),
    parts,
    when: calendarTime(parts),
  };
}

// Uploads of one device print mostly the same lines, day after day: a line read before is not
// read again. Each line still gets a row of its own, as two readings that print alike are two
// rows. Past this many lines the rows remembered are forgotten, so that none is kept long.
const linesRemembered = 20000;
const rowOfLine = new Map();

function rememberedRow(line) {
  const known = rowOfLine.get(line);
  if (known !== undefined) return known && { ...known, parts: [...known.parts] };
  if (rowOfLine.size >= linesRemembered) rowOfLine.clear();
  const row = readRow(line);
  rowOfLine.set(line, row);
  return row;
}

const outputDecoder = new TextDecoder();

// Every row of the program's standard output, in its order.
export function readRows(output) {
  const text = typeof output === "string" ? output : outputDecoder.decode(output);
  const lines = text.split(lineEnd);
  if (lines.at(-1) === "") lines.pop();
  const rows = [];
  for (const line of lines) {
    const row = rememberedRow(line);
    if (row !== null) rows.push(row);
  }
  return rows;
}

// Negative, 0 or positive as the numbers of a come before, equal or come after those of b,
// the first that differ deciding.
export function compareFields(a, b) {
  for (let field = 0; field < a.length; ++field) if (a[field] !== b[field]) return a[field] - b[field];
  return 0;
}

// The same for two rows' printed times, field by field as numbers.
export const compareTimes = (a, b) => compareFields(a.parts, b.parts);

// The index of the first row whose printed time is before the row's before it, or -1 when the
// rows never step back.
export function firstStepBack(rows) {
  for (let index = 1; index < rows.length; ++index)
    if (compareTimes(rows[index], rows[index - 1]) < 0) return index;
  return -1;
}

// The rows' date range as file names take it: the first and the last row's dates, digits only.
export function dateRangeName(rows) {
  const date = (row) => row.time.split(" ")[0].replace(/\D/g, "");
  return rows.length ? `${date(rows[0])}-${date(rows.at(-1))}` : "";
}
