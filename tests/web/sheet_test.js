// The zip writer and the sheet, read back with a reader of this test's own: every entry's CRC
// (against node's zlib), flags, method, sizes and names, and every cell's type, style, alignment
// and value for rows that the program prints or can print; a series' sheet with its dated
// readings marked, the sheets' names, and the archive of several series found sheet by sheet
// as a reader finds them.
// And the sheet's code as the page's bundle takes it in, which must hold no element's end tag.
//   node --test sheet_test.js
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import * as esbuild from "esbuild";
import { readRows } from "../../web/rows.js";
import { archiveOf, seriesSheetName, sheetNames, sheetOf } from "../../web/sheet.js";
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
function cellsOf(sheet, strings, xfs) {
  const cells = {};
  for (const m of sheet.matchAll(/<c( [^>]*?)(?:\/>|>(?:<v>([^<]*)<\/v>)?<\/c>)/g)) {
    const type = attribute(m[1], "t");
    const { format, align } = xfs[Number(attribute(m[1], "s") ?? 0)];
    const value = type === "s" ? strings[Number(m[2])] : m[2];
    const isDate = type === undefined && format === "yyyy/mm/dd hh:mm:ss";
    const kind = type === "s" ? "text" : isDate ? "date" : (type ?? "number");
    cells[attribute(m[1], "r")] = { type: kind, value, format, align };
  }
  return cells;
}

// Every sheet of a book, in the workbook's order, found as a reader finds it: its name in the
// workbook, its part through the workbook's relationships, that part declared a worksheet.
function readBook(archive) {
  const problems = [];
  const parts = Object.fromEntries(readZip(archive, problems).map((e) => [e.name, textOf(e.bytes)]));
  assert.deepEqual(problems, []);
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
  const targets = Object.fromEntries(
    [...(parts["xl/_rels/workbook.xml.rels"] ?? "").matchAll(/<Relationship [^>]*>/g)].map(([tag]) => [
      attribute(tag, "Id"),
      `xl/${attribute(tag, "Target")}`,
    ]),
  );
  const sheets = [...(parts["xl/workbook.xml"] ?? "").matchAll(/<sheet [^>]*>/g)].map(([tag]) => {
    const part = targets[attribute(tag, "r:id")];
    const declared = `<Override PartName="/${part}" ContentType="${worksheetType}"/>`;
    assert.ok(parts["[Content_Types].xml"].includes(declared), `${part} declared a worksheet`);
    const sheet = parts[part] ?? "";
    const columns = [...sheet.matchAll(/<col [^>]*>/g)].map(([col]) => ({
      width: Number(attribute(col, "width")),
      ...xfs[Number(attribute(col, "style"))],
    }));
    return { name: unescape(attribute(tag, "name")), part, sheet, cells: cellsOf(sheet, strings, xfs), columns };
  });
  return { parts, styles, strings, sharedStrings, sheets };
}
const worksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// A book of one sheet, as the page's sheet of one upload is.
function readSheet(archive) {
  const book = readBook(archive);
  assert.equal(book.sheets.length, 1, "one sheet");
  return { ...book, ...book.sheets[0] };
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

// --- a series' sheet and the archive of every series --------------------------------------

const dating = { heading: "補った日付 <&>", mark: "前後の記録から日付を補った" };
// Printed rows and dated ones (true) in the device's order: two dated in one second, one a
// second before midnight, and a printed time on no calendar, whose mark stays empty too.
const seriesLines = [
  ['1998/02/28 09:30:07,"00000000004",10', false],
  ['1998/03/05 13:12:21,"1234567890E4",80', true],
  ['1998/03/05 13:12:21,"",0', true],
  ['1998/03/13 00:00:00,"           ", 0', false],
  ['1998/13/01 00:00:00,"1",1', false],
  ['1998/03/14 23:59:59,"5",255', true],
];
const printedRows = readRows(seriesLines.map(([line]) => `${line}\r\n`).join(""));
const seriesRows = printedRows.map((row, index) => (seriesLines[index][1] ? { ...row, dated: true } : row));

test("a series' sheet: the three columns as one upload's, the mark on dated rows only", () => {
  const plain = readSheet(sheetOf(printedRows, headings));
  const { cells, columns, sheet } = readSheet(sheetOf(seriesRows, headings, dating));
  assert.deepEqual(cells.D1, { type: "text", value: dating.heading, format: "@", align: "left" }, "D1");
  seriesLines.forEach(([line, dated], index) => {
    const r = index + 2;
    for (const column of "ABC") assert.deepEqual(cells[`${column}${r}`], plain.cells[`${column}${r}`], `${column}${r}`);
    const mark = dated ? { type: "text", value: dating.mark, format: "@", align: "left" } : undefined;
    assert.deepEqual(cells[`D${r}`], mark, `D${r}: ${line}`);
  });
  assert.deepEqual(columns.slice(0, 3), plain.columns, "the first three columns");
  assert.deepEqual({ ...columns[3], width: undefined }, { width: undefined, format: "@", align: "left" }, "column D");
  assert.ok(columns[3].width >= 26, "column D as wide as its mark, each character as wide as two");
  assert.match(sheet, /<dimension ref="A1:D7"\/>/);
  const undated = readSheet(sheetOf(printedRows, headings, dating)).cells;
  assert.deepEqual(Object.keys(undated).filter((reference) => reference[0] === "D"), ["D1"], "no dated row, no mark");
  assert.throws(() => sheetOf(seriesRows, headings), /dating column's texts/, "a dated row with nowhere to mark it");
});

// Each: why, the names wanted, the names given. Every name given must be one that readers
// take: at most 31 UTF-16 units, none of []:*?/\ nor a control character, no quote at either
// end, not empty, unique in any letter case.
const nameCases = [
  {
    why: "fine as they are",
    wanted: ["一覧", "1998-02-28 – 1998-03-14"],
    got: ["一覧", "1998-02-28 – 1998-03-14"],
  },
  { why: "one range three times", wanted: ["a", "a", "a"], got: ["a", "a (2)", "a (3)"] },
  { why: "alike in another letter case", wanted: ["Series", "SERIES"], got: ["Series", "SERIES (2)"] },
  { why: "a name that a suffix made before", wanted: ["a", "a", "a (2)"], got: ["a", "a (2)", "a (2) (2)"] },
  { why: "characters no name may hold", wanted: ["1998/03/14 [a]:*?\\b\t"], got: ["1998-03-14 -a-----b-"] },
  { why: "quotes at either end", wanted: ["''x'y'"], got: ["x'y"] },
  { why: "empty, or empty once cleaned", wanted: ["", "''", "2"], got: ["1", "2", "2 (2)"] },
  { why: "too long, twice", wanted: ["x".repeat(40), "x".repeat(40)], got: ["x".repeat(31), `${"x".repeat(27)} (2)`] },
  { why: "too long, in surrogate pairs", wanted: ["😀".repeat(16)], got: ["😀".repeat(15)] },
  { why: "the name one reader keeps for itself", wanted: ["History"], got: ["History (2)"] },
];
for (const { why, wanted, got } of nameCases)
  test(`sheet names: ${why}`, () => {
    const names = sheetNames(wanted);
    assert.deepEqual(names, got);
    for (const name of names) {
      assert.ok(name.length > 0 && name.length <= 31, `${name}: 1 to 31 units`);
      assert.doesNotMatch(name, /[[\]:*?/\\\u0000-\u001f]|^'|'$|[\ud800-\udbff]$/, name);
    }
    assert.equal(new Set(names.map((name) => name.toLowerCase())).size, names.length, "unique");
  });

// Each: the rows' printed lines, the name of their series' sheet.
const rangeCases = [
  { lines: ['1998/02/28 09:30:07,"1",1', '1998/03/14 23:59:59,"2",2'], name: "1998-02-28 – 1998-03-14" },
  { lines: ['1998/03/14 00:00:00,"1",1', '1998/03/14 23:59:59,"2",2'], name: "1998-03-14" },
  { lines: ['1998/13/01 31:00:00,"1",1', '0005/02/29 00:00:00,"2",2'], name: "1998-13-01 – 0005-02-29" },
  { lines: [], name: "" },
];
test("a series' sheet is named after its first and last rows' dates", () => {
  for (const { lines, name } of rangeCases)
    assert.equal(seriesSheetName(readRows(lines.map((line) => `${line}\r\n`).join(""))), name, lines.join(" "));
});

const archiveTexts = {
  headings,
  dating,
  listName: "Series & <readings>",
  listHeadings: ["シート", "ファイル", "記録", "抜け", "補った記録"],
};
// Two devices' series over the same dates, and one of a single printed reading.
const archiveSeries = [
  { rows: seriesRows, uploads: 5, readings: 3, gap: 4, dated: 3 },
  { rows: seriesRows, uploads: 2, readings: 3, gap: 3, dated: 0 },
  { rows: printedRows.slice(0, 1), uploads: 1, readings: 1, gap: 0, dated: 0 },
];

test("the archive: a first sheet listing the series, then each series' own sheet, the same bytes twice", () => {
  const archive = archiveOf(archiveSeries, archiveTexts);
  const { sheets } = readBook(archive);
  const names = ["Series & <readings>", "1998-02-28 – 1998-03-14", "1998-02-28 – 1998-03-14 (2)", "1998-02-28"];
  assert.deepEqual(
    sheets.map((sheet) => sheet.name),
    names,
  );
  for (const { name, sheet } of sheets)
    assert.match(sheet, /<pane ySplit="1" topLeftCell="A2"[^>]*state="frozen"\/>/, `${name} frozen`);
  const [list, ...series] = sheets;
  const shown = (reference) => {
    const cell = list.cells[reference];
    return [cell?.type, cell?.value, cell?.align];
  };
  archiveTexts.listHeadings.forEach((heading, index) =>
    assert.deepEqual(shown(`${"ABCDE"[index]}1`), ["text", heading, index ? "right" : "left"], heading),
  );
  archiveSeries.forEach((one, index) => {
    const r = index + 2;
    assert.deepEqual(shown(`A${r}`), ["text", names[index + 1], "left"], `A${r}`);
    ["uploads", "readings", "gap", "dated"].forEach((field, column) =>
      assert.deepEqual(shown(`${"BCDE"[column]}${r}`), ["number", String(one[field]), "right"], `${field} of ${r}`),
    );
    const alone = readSheet(sheetOf(one.rows, headings, dating));
    assert.deepEqual(series[index].cells, alone.cells, `${names[index + 1]}'s cells`);
    assert.deepEqual(series[index].columns, alone.columns, `${names[index + 1]}'s columns`);
  });
  assert.equal(Buffer.compare(archiveOf(archiveSeries, archiveTexts), archive), 0, "a second archive of the same");
});

test("the archive refuses a count that is none, and a sheet its texts that do not fit", () => {
  for (const [field, value] of [
    ["uploads", ["2026-03/telk.dat"]],
    ["readings", 1.5],
    ["gap", -1],
    ["dated", undefined],
  ])
    assert.throws(() => archiveOf([{ ...archiveSeries[2], [field]: value }], archiveTexts), new RegExp(field), field);
  assert.throws(() => archiveOf(archiveSeries, { ...archiveTexts, dating: null }), /dating column's texts/);
  assert.throws(() => sheetOf(printedRows, [...headings, dating.heading]), /4 headings for a sheet of 3 columns/);
  const listHeadings = archiveTexts.listHeadings.slice(1);
  assert.throws(() => archiveOf(archiveSeries, { ...archiveTexts, listHeadings }), /4 headings for a sheet of 5/);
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
