// The log's ring of entry slots, read from its bytes beside the program's rows: the merge of
// several uploads matches them slot by slot, never by the rows' text. A slot is named by its
// place in the ring order, 0 for page 1 offset 0 up to the last slot of page 7, so that next
// and previous are one step of arithmetic.

export const slotCount = 357;
export const slotSize = 10;
const pageSize = 512;
const slotsPerPage = 51;
const firstPage = 1;
const headOffsetAt = 40;
const headOffsetMask = 0x1ff;
const headPageAt = 43;
const headPageShift = 2;
const headPageMask = 7;
// Where a slot's fields lie in its ten bytes, and the stamp's fields.
const levelAt = 0;
const secondAt = 1;
const codeAt = 4;
const codeLength = 5;
const codeTailAt = 9;
const codeTailScale = 4;
// Levels up to this one mean the reading's code is not usable, and its row shows none.
const lastCodelessLevel = 8;
const codelessColumns = '"           ", 0';
const stampAt = 2;
const dayShift = 11;
const hourShift = 6;
const hourMask = 31;
const minuteMask = 63;

export const next = (slot) => (slot + 1) % slotCount;
export const previous = (slot) => (slot + slotCount - 1) % slotCount;

// How many steps of previous lead from one slot to another.
export const stepsBack = (from, to) => (from - to + slotCount) % slotCount;

// The ring head the header names (the program has refused a log whose head names no slot).
export function ringHead(bytes) {
  const offset = (bytes[headOffsetAt] | (bytes[headOffsetAt + 1] << 8)) & headOffsetMask;
  const page = (bytes[headPageAt] >> headPageShift) & headPageMask;
  return (page - firstPage) * slotsPerPage + offset / slotSize;
}

// Where a slot's ten bytes start in the log.
export const slotAt = (slot) => (firstPage + Math.floor(slot / slotsPerPage)) * pageSize + (slot % slotsPerPage) * slotSize;

// The ten bytes of a slot.
export function slotBytes(bytes, slot) {
  const at = slotAt(slot);
  return bytes.subarray(at, at + slotSize);
}

// A slot's day, hour, minute and second, as its row prints them; day 0: never written.
export function slotTime(bytes, slot) {
  const entry = slotBytes(bytes, slot);
  const stamp = entry[stampAt] | (entry[stampAt + 1] << 8);
  return [stamp >> dayShift, (stamp >> hourShift) & hourMask, stamp & minuteMask, entry[secondAt]];
}

// Whether a slot was ever written.
export const slotWritten = (bytes, slot) => slotTime(bytes, slot)[0] !== 0;

const hex = (value, width) => value.toString(16).toUpperCase().padStart(width, "0");

// The code and level columns of a slot's row, as the program writes them after the time.
export function slotColumns(bytes, slot) {
  const entry = slotBytes(bytes, slot);
  const level = entry[levelAt];
  if (level <= lastCodelessLevel) return codelessColumns;
  const code = [...entry.subarray(codeAt, codeAt + codeLength)].map((byte) => hex(byte, 2)).join("");
  return `"${code}${hex(entry[codeTailAt] * codeTailScale, 1)}",${String(level).padStart(2, " ")}`;
}

// Whether every slot holds an entry: a ring that has taken a whole round of readings.
export function ringFull(bytes) {
  for (let slot = 0; slot < slotCount; ++slot) if (!slotWritten(bytes, slot)) return false;
  return true;
}

// Where a printed time's day comes, after its year and month.
const printedDayAt = 2;

// Whether a slot's day, hour, minute and second are those of a printed time.
function printedAs(time, parts) {
  for (let at = 0; at < time.length; ++at) if (time[at] !== parts[printedDayAt + at]) return false;
  return true;
}

// The slot each row of the log's conversion came from. The rows are the walk's accepted
// entries oldest first, the ring head's last, so row j lies count - 1 - j steps of next from
// the head. A row whose day and time are not its slot's belongs to another log: that is a
// fault of the caller, not of the log.
export function rowSlots(bytes, rows) {
  const slots = new Array(rows.length);
  let slot = ringHead(bytes);
  for (let index = rows.length - 1; index >= 0; --index, slot = next(slot)) {
    if (!printedAs(slotTime(bytes, slot), rows[index].parts))
      throw new Error(`row ${index + 1} is not the entry of its slot: "${rows[index].line}"`);
    slots[index] = slot;
  }
  return slots;
}
