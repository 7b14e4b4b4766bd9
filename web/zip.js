// A zip archive of stored (uncompressed) files, as small as a reader accepts: each file's
// local header carries its CRC and sizes (some spreadsheet programs refuse a data descriptor),
// then the central directory and its end record. Every file gets one fixed time, so the same
// files always give the same bytes.

const localHeaderSignature = 0x04034b50;
const centralHeaderSignature = 0x02014b50;
const endSignature = 0x06054b50;
const localHeaderSize = 30;
const centralHeaderSize = 46;
const endSize = 22;
// Version 2.0 of the format: what every reader takes, and all that stored files need.
const versionNeeded = 20;
const stored = 0;
// 1980-01-01 00:00:00, the first moment a zip's MS-DOS date can tell: (year - 1980) << 9 |
// month << 5 | day.
const fixedDate = (0 << 9) | (1 << 5) | 1;
const fixedTime = 0;
// The largest name, count and size the format's 16- and 32-bit fields hold.
const largest16 = 0xffff;
const largest32 = 0xffffffff;

// The CRC-32 of zip (and of PNG and Ethernet): the reflected polynomial, one table for all.
const crcPolynomial = 0xedb88320;
const crcTable = Uint32Array.from({ length: 256 }, (_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? crcPolynomial ^ (crc >>> 1) : crc >>> 1;
  return crc;
});

export function crc32(bytes) {
  let crc = largest32;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ largest32) >>> 0;
}

// The fields from "version needed" to the name's length, which the local and the central header
// share: flags 0 (no data descriptor, and the name is plain ASCII), stored, the fixed time.
function commonFields(view, at, entry) {
  view.setUint16(at, versionNeeded, true);
  view.setUint16(at + 2, 0, true);
  view.setUint16(at + 4, stored, true);
  view.setUint16(at + 6, fixedTime, true);
  view.setUint16(at + 8, fixedDate, true);
  view.setUint32(at + 10, entry.crc, true);
  view.setUint32(at + 14, entry.bytes.length, true);
  view.setUint32(at + 18, entry.bytes.length, true);
  view.setUint16(at + 22, entry.name.length, true);
  view.setUint16(at + 24, 0, true); // no extra field
}

// files: [{ name, bytes }], names in plain ASCII (flag 0 says nothing of UTF-8), bytes a
// Uint8Array. Returns the archive's bytes, the files in the order given.
export function zipOf(files) {
  const entries = files.map(({ name, bytes }) => {
    if (!/^[\x20-\x7e]+$/.test(name) || name.length > largest16)
      throw new Error(`a zip entry's name must be plain ASCII: ${name}`);
    if (bytes.length > largest32) throw new Error(`too large for a zip without its extensions: ${name}`);
    return { name: new TextEncoder().encode(name), bytes, crc: crc32(bytes), offset: 0 };
  });
  if (entries.length > largest16) throw new Error("too many files for a zip without its extensions");
  const localSize = entries.reduce((sum, e) => sum + localHeaderSize + e.name.length + e.bytes.length, 0);
  const centralSize = entries.reduce((sum, e) => sum + centralHeaderSize + e.name.length, 0);
  const archive = new Uint8Array(localSize + centralSize + endSize);
  const view = new DataView(archive.buffer);
  let at = 0;
  for (const entry of entries) {
    entry.offset = at;
    view.setUint32(at, localHeaderSignature, true);
    commonFields(view, at + 4, entry);
    archive.set(entry.name, at + localHeaderSize);
    archive.set(entry.bytes, at + localHeaderSize + entry.name.length);
    at += localHeaderSize + entry.name.length + entry.bytes.length;
  }
  for (const entry of entries) {
    view.setUint32(at, centralHeaderSignature, true);
    view.setUint16(at + 4, versionNeeded, true); // made by: MS-DOS attributes, version 2.0
    commonFields(view, at + 6, entry);
    // The comment's length, the disk, the internal and external attributes: all 0.
    view.setUint32(at + 42, entry.offset, true);
    archive.set(entry.name, at + centralHeaderSize);
    at += centralHeaderSize + entry.name.length;
  }
  view.setUint32(at, endSignature, true);
  // This disk and the directory's disk are both 0.
  view.setUint16(at + 8, entries.length, true);
  view.setUint16(at + 10, entries.length, true);
  view.setUint32(at + 12, centralSize, true);
  view.setUint32(at + 16, localSize, true);
  return archive;
}
