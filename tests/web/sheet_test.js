// The zip writer and the sheet, read back with a reader of this test's own: every entry's CRC
// (against node's zlib), flags, method, sizes and names, and every cell's type, style, alignment
// and value for rows that the program prints or can print.
// And the sheet's code as the page's bundle takes it in, which must hold no element's end tag.
//   node --test sheet_test.js
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import * as esbuild from "esbuild";
import { readRows } from "../../web/rows.js";
import { sheetOf } from "../../web/sheet.js";
import { crc32, zipOf } from "../../web/zip.js";

// The reader below goes on past a mismatch, so that one run tells every fault it meets.
const expect = (problems, what, got, want) => {
  if (got !== want) problems.push(`${what} is ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
};

// --- a zip reader that trusts nothing it reads -------------------------------------------

const textOf = (bytes) => new TextDecoder().decode(bytes);

// The entries as the central directory names them, each held against its local header. Every
// mismatch, data descriptor, compression or bad CRC goes into problems.
function readZip(archive, problems) {
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  const end = archive.length - 22;
  expect(problems, "the end record's signature", view.getUint32(end, true), 0x06054b50);
  const count = view.getUint16(end + 10, true);
  expect(problems, "the entries on this disk", view.getUint16(end + 8, true), count);
  let at = view.getUint32(end + 16, true);
  expect(problems, "the directory's end", at + view.getUint32(end + 12, true), end);
  const entries = [];
  for (let index = 0; index < count; ++index) {
    expect(problems, `entry ${index}'s signature`, view.getUint32(at, true), 0x02014b50);
    const nameSize = view.getUint16(at + 28, true);
    const name = textOf(archive.subarray(at + 46, at + 46 + nameSize));
    const central = {
      flags: view.getUint16(at + 8, true),
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      stored: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
    };
    const local = view.getUint32(at + 42, true);
    expect(problems, `${name}'s local signature`, view.getUint32(local, true), 0x04034b50);
    const fields = [
      ["flags", 6],
      ["method", 8],
      ["crc", 14],
      ["stored", 18],
      ["size", 22],
    ];
    for (const [field, offset] of fields) {
      const read = field === "flags" || field === "method" ? view.getUint16 : view.getUint32;
      expect(problems, `${name}'s local ${field}`, read.call(view, local + offset, true), central[field]);
    }
    expect(problems, `${name}'s flags`, central.flags, 0);
    expect(problems, `${name}'s method`, central.method, 0);
    expect(problems, `${name}'s stored size`, central.stored, central.size);
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const bytes = archive.subarray(start, start + central.size);
    expect(problems, `${name}'s CRC`, central.crc, zlib.crc32(bytes));
    entries.push({ name, bytes });
    at += 46 + nameSize + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return entries;
}

// --- the zip -----------------------------------------------------------------------------

test("zip: CRCs, flags 0, stored, names, sizes, the same bytes twice, only plain names", () => {
  const problems = [];
  assert.equal(crc32(new TextEncoder().encode("123456789")), 0xcbf43926);
  const files = [
    { name: "[Content_Types].xml", bytes: new TextEncoder().encode("<Types/>") },
    { name: "empty", bytes: new Uint8Array(0) },
    { name: "xl/every byte.bin", bytes: Uint8Array.from({ length: 512 }, (_, i) => (i * 7) % 256) },
  ];
  const archive = zipOf(files);
  const entries = readZip(archive, problems);
  assert.deepEqual(problems, []);
  assert.deepEqual(
    entries.map((e) => e.name),
    files.map((f) => f.name),
  );
  files.forEach((file, index) => assert.equal(Buffer.compare(entries[index].bytes, file.bytes), 0, file.name));
  assert.equal(Buffer.compare(zipOf(files), archive), 0, "a second archive of the same files");
  for (const name of ["", "記録.xml"])
    assert.throws(() => zipOf([{ name, bytes: new Uint8Array(0) }]), /plain ASCII/, JSON.stringify(name));
});

// --- the sheet ---------------------------------------------------------------------------

const entities = { lt: "<", gt: ">", quot: '"', apos: "'", amp: "&" };
const unescape = (text) => text.replace(/&(lt|gt|quot|apos|amp);/g, (_, name) => entities[name]);
const attribute = (tag, name) => new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];

// The cells by reference: { type: date | text | number, value, format, align } as a reader
// sees them: the shared string's text, or the number's text; the format is the style's number
// format, align its horizontal alignment ("general" where it sets none).
function readSheet(archive) {
  const problems = [];
  const parts = Object.fromEntries(readZip(archive, problems).map((e) => [e.name, textOf(e.bytes)]));
  assert.deepEqual(problems, []);
  const sheet = parts["xl/worksheets/sheet1.xml"] ?? "";
  const styles = parts["xl/styles.xml"] ?? "";
  const sharedStrings = parts["xl/sharedStrings.xml"] ?? "";
  const strings = [...sharedStrings.matchAll(/<si><t[^>]*>([^<]*)<\/t><\/si>/g)].map((m) => unescape(m[1]));
  const formatCodes = { 0: "General", 49: "@" };
  for (const m of styles.matchAll(/<numFmt numFmtId="(\d+)" formatCode="([^"]*)"\/>/g))
    formatCodes[m[1]] = m[2];
  const cellXfs = /<cellXfs[^>]*>(.*)<\/cellXfs>/.exec(styles)?.[1] ?? "";
  const xfs = [...cellXfs.matchAll(/<xf( [^>]*?)(?:\/>|>(.*?)<\/xf>)/g)].map((m) => ({
    format: formatCodes[attribute(m[1], "numFmtId")],
    align: attribute(/<alignment [^>]*>/.exec(m[2] ?? "")?.[0] ?? "", "horizontal") ?? "general",
  }));
  const cells = {};
  for (const m of sheet.matchAll(/<c( [^>]*?)(?:\/>|>(?:<v>([^<]*)<\/v>)?<\/c>)/g)) {
    const type = attribute(m[1], "t");
    const { format, align } = xfs[Number(attribute(m[1], "s") ?? 0)];
    const value = type === "s" ? strings[Number(m[2])] : m[2];
    const isDate = type === undefined && format === "yyyy/mm/dd hh:mm:ss";
    const kind = type === "s" ? "text" : isDate ? "date" : (type ?? "number");
    cells[attribute(m[1], "r")] = { type: kind, value, format, align };
  }
  const columns = [...sheet.matchAll(/<col [^>]*>/g)].map(([col]) => ({
    width: Number(attribute(col, "width")),
    ...xfs[Number(attribute(col, "style"))],
  }));
  return { parts, sheet, styles, strings, sharedStrings, cells, columns };
}

// A date cell's value as the time it prints, read as spreadsheets read serials: days since
// 1899-12-30, the fraction of a day taken to the nearest second.
function printedSerial(serial) {
  const seconds = Math.round(Number(serial) * 86400);
  const when = new Date(Date.UTC(1899, 11, 30) + seconds * 1000);
  const two = (n) => String(n).padStart(2, "0");
  const date = `${when.getUTCFullYear()}/${two(when.getUTCMonth() + 1)}/${two(when.getUTCDate())}`;
  return `${date} ${two(when.getUTCHours())}:${two(when.getUTCMinutes())}:${two(when.getUTCSeconds())}`;
}

// Each printed row, the type its time's cell must have (its value is the printed time), and
// what its code's and its level's cells must hold (B null: no cell).
const rowCases = [
  { line: '1998/02/28 09:30:07,"00000000004",10', A: "date", B: "00000000004", C: "10" },
  { line: '1998/03/05 13:12:21,"1234567890E4",80', A: "date", B: "1234567890E4", C: "80" },
  { line: '1998/03/14 23:59:59,"1234567890120",100', A: "date", B: "1234567890120", C: "100" },
  { line: '1998/03/13 00:00:00,"           ", 0', A: "date", B: null, C: "0" },
  { line: '2000/02/29 12:00:00,"  5",255', A: "date", B: "5", C: "255" },
  { line: '1998/13/01 00:00:00,"1",1', A: "text", B: "1", C: "1" },
  { line: '1998/03/01 12:00:200,"2",2', A: "text", B: "2", C: "2" },
  { line: '1998/02/30 09:30:07,"3",3', A: "text", B: "3", C: "3" },
  { line: '1998/00/14 31:63:07,"",4', A: "text", B: null, C: "4" },
];
const headings = ["日時", `<Code & "level">'s`, "レベル"];
const output = rowCases.map((c) => `${c.line}\r\n`).join("");
const archive = sheetOf(readRows(output), headings);
const read = readSheet(archive);

test("the sheet: its parts, the same bytes twice, headings escaped, frozen, fills, shared strings only", () => {
  const { parts, sheet, styles, cells } = read;
  const wanted = [
    "[Content_Types].xml",
    "_rels/.rels",
    "xl/_rels/workbook.xml.rels",
    "xl/sharedStrings.xml",
    "xl/styles.xml",
    "xl/workbook.xml",
    "xl/worksheets/sheet1.xml",
  ];
  assert.deepEqual(Object.keys(parts).sort(), wanted.sort());
  assert.equal(Buffer.compare(sheetOf(readRows(output), headings), archive), 0, "a second sheet of the same rows");
  headings.forEach((heading, i) => assert.equal(cells[`${"ABC"[i]}1`]?.value, heading, `heading ${i + 1}`));
  assert.doesNotMatch(sheet, /inlineStr|<is>/);
  assert.match(sheet, /<pane ySplit="1" topLeftCell="A2"[^>]*state="frozen"\/>/);
  const fills = ["none", "gray125"].map((pattern) => `<fill><patternFill patternType="${pattern}"/></fill>`);
  assert.ok(styles.includes(`<fills count="2">${fills.join("")}</fills>`), "the two fills every reader requires");
  assert.equal(cells.A2?.value, "35854.39591435185", "the date of 1998/02/28 09:30:07");
});

for (const [index, rowCase] of rowCases.entries())
  test(`row ${rowCase.line}`, () => {
    const { cells } = read;
    const r = index + 2;
    const time = rowCase.line.split(",")[0];
    const a = cells[`A${r}`];
    assert.equal(a?.type, rowCase.A, "A's type");
    assert.equal(rowCase.A === "date" ? printedSerial(a.value) : a.value, time, "A");
    if (rowCase.B === null) assert.equal(cells[`B${r}`], undefined, "B");
    else assert.deepEqual(cells[`B${r}`], { type: "text", value: rowCase.B, format: "@", align: "left" }, "B");
    assert.equal(cells[`C${r}`]?.type, "number", "C's type");
    assert.equal(cells[`C${r}`]?.value, rowCase.C, "C");
  });

// A date beside a code must not touch it, and the time's column must not change sides where a
// printed time is on no calendar; a heading sits as its column's values do.
test("alignment: time and code left, dates and texts alike, level right, headings as their columns", () => {
  const { cells, columns } = read;
  const sides = { A: "left", B: "left", C: "right" };
  for (const [column, side] of Object.entries(sides)) {
    const inColumn = Object.entries(cells).filter(([reference]) => reference[0] === column);
    assert.ok(inColumn.length > 1, `column ${column} has cells`);
    for (const [reference, cell] of inColumn) assert.equal(cell.align, side, `${reference} (${cell.type})`);
  }
  assert.deepEqual(
    columns.map((column) => column.align),
    Object.values(sides),
    "what a cell typed in later takes",
  );
});

// The columns: B text throughout, and each as wide as its widest value (a time of 20
// characters, the heading of 18, and one of three Japanese characters, each as wide as two).
test("columns: B formatted as text, each as wide as its values", () => {
  const { columns } = read;
  assert.equal(columns.length, 3);
  const widest = [20, 18, 6];
  columns.forEach((column, i) => assert.ok(column.width >= widest[i], `column ${i + 1} narrower than ${widest[i]}`));
  assert.equal(columns[1].format, "@", "column B's number format");
});

// Each text is stored once and every cell that uses it points at it, however often it comes.
test("a code used twice, and a code that reads as a heading: each text once, every cell its own text", () => {
  const lines = [
    '2001/05/01 10:00:00,"0123456789A",20',
    '2001/05/01 11:00:00,"ABC",30',
    '2001/05/01 12:00:00,"0123456789A",40',
  ];
  const again = readSheet(sheetOf(readRows(lines.map((line) => `${line}\r\n`).join("")), ["A", "ABC", "C"]));
  assert.deepEqual(
    ["B1", "B2", "B3", "B4"].map((reference) => again.cells[reference]?.value),
    ["ABC", "0123456789A", "ABC", "0123456789A"],
  );
  assert.deepEqual(again.strings, ["A", "ABC", "C", "0123456789A"]);
  assert.match(again.sharedStrings, /<sst [^>]*count="6" uniqueCount="4"/);
});

// The page's script is inlined into an HTML element, so the bundler's output of the sheet (whose
// XML has a styles part) may not close an element early: minified as web/build.js minifies it.
test("bundled, without an element's end tag", async () => {
  const bundle = await esbuild.build({
    entryPoints: [path.join(path.dirname(fileURLToPath(import.meta.url)), "../../web/sheet.js")],
    bundle: true,
    format: "esm",
    target: "es2022",
    minify: true,
    charset: "utf8",
    write: false,
    logLevel: "error",
  });
  assert.deepEqual(bundle.outputFiles[0].text.match(/<\/(script|style)/gi) ?? [], []);
});
