// Converts a log with the WebAssembly module as the page does and writes what the page offers:
// the rows (rows.csv), the sheet of them with the page's Japanese headings (rows.xlsx), and the
// same sheet with every code written as a number cell (codes_as_numbers.xlsx) and with no cell
// aligned (unaligned.xlsx), which the readers' checks must refuse. headings.txt holds the
// headings as a reader gives them back.
// Then an archive of three series (archive.xlsx): the rows with every other one dated, the
// same rows undated (another device over the same dates), and the last row alone; the same
// archive with the dated marks dropped (archive_undated.xlsx), which the readers' checks must
// refuse in every dated row; and archive.layout, what a reader must give back of the archive:
// each sheet's name as "[NAME]", then its rows as the readers show them, where "@N" stands for
// line N of what they must show of rows.xlsx (the headings' line first).
//   node write_sheet.js MODULE.wasm LOG_DIR OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import { readRows } from "../../web/rows.js";
import { runZurvodat } from "../../web/run.js";
import { archiveOf, sheetParts, zipParts } from "../../web/sheet.js";
import { texts } from "../../web/texts.js";

const [moduleFile, logDir, outputDir] = process.argv.slice(2);
if (!outputDir) {
  console.error("usage: node write_sheet.js MODULE.wasm LOG_DIR OUTPUT_DIR");
  process.exit(2);
}
const bytes = fs.readFileSync(path.join(logDir, "zurvo.dat"));
const run = runZurvodat(new WebAssembly.Module(fs.readFileSync(moduleFile)), ["zurvodat", "-c"], {
  bytes,
  size: bytes.length,
});
if (run.status !== 0) {
  const said = new TextDecoder().decode(run.err);
  console.error(`write_sheet: the module ended with status ${run.status}: ${said}`);
  process.exit(1);
}
const rows = readRows(run.out);
const t = texts.ja;
const headings = [t.columnTime, t.columnCode, t.columnLevel];
const parts = sheetParts(rows, headings);
const output = (name, contents) => fs.writeFileSync(path.join(outputDir, name), contents);
output("rows.csv", run.out);
output("headings.txt", `${headings.map((h) => `"${h}"`).join(",")}\n`);
output("rows.xlsx", zipParts(parts));

// Every code cell as a number in the same text-formatted column; the heading (row 1) stays.
const asNumbers = (xml) =>
  xml.replace(/<c r="B(\d+)" s="(\d+)" t="s"><v>\d+<\/v><\/c>/g, (cell, r, style) =>
    r === "1" ? cell : `<c r="B${r}" s="${style}"><v>${rows[r - 2].code}</v></c>`,
  );
// The same parts with one of them changed.
const changed = (name, change) => parts.map((part) => (part.name === name ? { ...part, text: change(part.text) } : part));
output("codes_as_numbers.xlsx", zipParts(changed("xl/worksheets/sheet1.xml", asNumbers)));
output("unaligned.xlsx", zipParts(changed("xl/styles.xml", (xml) => xml.replace(/<alignment [^>]*\/>/g, ""))));

// The archive's own texts in Japanese, as the page gives them beside the headings.
const dating = { heading: t.datingHeading, mark: t.datingMark };
const archiveTexts = { headings, dating, listName: t.archiveList, listHeadings: t.archiveHeadings };
const everyOtherDated = rows.map((row, index) => (index % 2 ? { ...row, dated: true } : row));
const datedCount = rows.length >> 1;
const series = [
  { rows: everyOtherDated, uploads: 12, readings: rows.length - datedCount, gap: datedCount + 1, dated: datedCount },
  { rows, uploads: 2, readings: rows.length, gap: 0, dated: 0 },
  { rows: rows.slice(-1), uploads: 1, readings: 1, gap: 0, dated: 0 },
];
output("archive.xlsx", archiveOf(series, archiveTexts));
output("archive_undated.xlsx", archiveOf([{ ...series[0], rows }, ...series.slice(1)], archiveTexts));

// The names the sheets must have: the first's as given; a series' its first and last rows'
// dates with dashes, one date where they agree, the second of two alike followed by " (2)".
const date = (row) => row.time.split(" ")[0].replaceAll("/", "-");
const range = `${date(rows[0])} \u2013 ${date(rows.at(-1))}`;
const names = [archiveTexts.listName, range, `${range} (2)`, date(rows.at(-1))];
const quoted = (items) => items.map((item) => `"${item}"`).join(",");
const counts = ({ uploads, readings, gap, dated }) => [uploads, readings, gap, dated].join(",");
const readingLines = (first, marked) =>
  marked.map((row, index) => `@${first + index + 2}${row.dated ? `,"${dating.mark}"` : ""}`);
const layout = [
  `[${names[0]}]`,
  quoted(archiveTexts.listHeadings),
  ...series.map((one, index) => `"${names[index + 1]}",${counts(one)}`),
  ...series.flatMap((one, index) => [
    `[${names[index + 1]}]`,
    `@1,"${dating.heading}"`,
    ...readingLines(index === 2 ? rows.length - 1 : 0, one.rows),
  ]),
];
output("archive.layout", `${layout.join("\n")}\n`);
