// Converts a log with the WebAssembly module as the page does and writes what the page offers:
// the rows (rows.csv), the sheet of them with the page's Japanese headings (rows.xlsx), and the
// same sheet with every code written as a number cell (codes_as_numbers.xlsx) and with no cell
// aligned (unaligned.xlsx), which the readers' checks must refuse. headings.txt holds the
// headings as a reader gives them back.
//   node write_sheet.js MODULE.wasm LOG_DIR OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import { readRows } from "../../web/rows.js";
import { runZurvodat } from "../../web/run.js";
import { sheetParts, zipParts } from "../../web/sheet.js";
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
