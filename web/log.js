// What the page reads of a log's own bytes, beside the program's rows: its header's reference
// date, printed as the rows of the reference month print theirs.

const referenceDay = 35;
const referenceMonth = 36;
const referenceYear = 37;
const firstYear = 1996;

const padded = (value, width) => String(value).padStart(width, "0");

// The reference date's year, month and day as numbers, from a log's first bytes (a header's
// worth at least; the page calls it only for a log the program converted).
export function referenceFields(bytes) {
  return [firstYear + bytes[referenceYear], bytes[referenceMonth], bytes[referenceDay]];
}

// The reference date as "%04d/%02d/%02d" prints it.
export function referenceDate(bytes) {
  const [year, month, day] = referenceFields(bytes);
  return `${padded(year, 4)}/${padded(month, 2)}/${padded(day, 2)}`;
}
