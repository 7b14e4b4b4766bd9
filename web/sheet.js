// The rows as a spreadsheet (.xlsx) that opens right without an import's settings: the date and
// time as a date cell where the printed time is a calendar time, the code as text (a spreadsheet
// would read 00000000004 as 4 and 1234567890E4 as a number), the level as a number. Only the
// parts a reader needs, written by hand: text through the shared strings (some readers refuse
// inline strings), and the styles part with everything its readers require of one.
import { zipOf } from "./zip.js";

const mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const relationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const packageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const contentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
const officeType = "application/vnd.openxmlformats-officedocument";
const declaration = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// The styles of cellXfs below, by index; 0 is the base, which every reader requires first. The
// time's and the code's columns read from the left, a date and a time that is on no calendar
// alike, and the level's from the right; each heading sits as its column's values do.
const dateStyle = 1;
const textStyle = 2;
const levelStyle = 3;
const leftHeadingStyle = 4;
const rightHeadingStyle = 5;
const dateFormatId = 164; // the first id free for a format of one's own
const textFormatId = 49; // the built-in "@"
const generalFormatId = 0;
const dateFormat = "yyyy/mm/dd hh:mm:ss";

// Day 0 of the serial dates most spreadsheets use; their count is right from 1900-03-01 on (the
// 1900 system has a 29 February that never was), and a row's date is never earlier than that.
const serialEpoch = Date.UTC(1899, 11, 30);
const firstRightSerial = Date.UTC(1900, 2, 1);
const secondsPerDay = 86400;
const millisecondsPerSecond = 1000;

// A column's width, in characters of the default font: room for the widest value, a character
// of East Asian width counted twice.
const widthMargin = 2;
const dateWidth = dateFormat.length;
const firstWideCodePoint = 0x1100; // a rough start of the wide characters: Hangul, then CJK

function escapeXml(text) {
  const entities = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };
  return String(text).replace(/[&<>"']/g, (character) => entities[character]);
}

function displayWidth(text) {
  let width = 0;
  for (const character of String(text)) width += character.codePointAt(0) >= firstWideCodePoint ? 2 : 1;
  return width;
}

// The serial (days since the epoch, the time as the day's fraction) of a row's calendar time,
// or null when it has none or one before the serials are right. One division of whole seconds
// gives the double nearest the exact value, which every reader turns back into the same second.
function serialOf(row) {
  if (row.when === null || row.when < firstRightSerial) return null;
  return (row.when - serialEpoch) / millisecondsPerSecond / secondsPerDay;
}

// Each distinct text once, by the index of its first use, in the order first used.
function sharedStrings() {
  const indices = new Map();
  let uses = 0;
  return {
    indexOf(text) {
      ++uses;
      if (!indices.has(text)) indices.set(text, indices.size);
      return indices.get(text);
    },
    xml() {
      const items = [...indices.keys()].map((text) => `<si><t xml:space="preserve">${escapeXml(text)}</t></si>`);
      const counts = `count="${uses}" uniqueCount="${indices.size}"`;
      return `${declaration}<sst xmlns="${mainNamespace}" ${counts}>${items.join("")}</sst>`;
    },
  };
}

const columnNames = ["A", "B", "C"];
const headingStyles = [leftHeadingStyle, leftHeadingStyle, rightHeadingStyle];
// What a cell typed in later takes: a date in the time's column, text in the code's (so that a
// code stays as typed), a number in the level's, each aligned as the column's rows are.
const columnStyles = [dateStyle, textStyle, levelStyle];
// The heading row stays in view while the rows scroll under it.
const frozenHeading =
  '<sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>' +
  '<selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView>';

function worksheet(rows, headings, strings) {
  const text = (reference, value, style) =>
    `<c r="${reference}" s="${style}" t="s"><v>${strings.indexOf(value)}</v></c>`;
  const number = (reference, value, style) => `<c r="${reference}" s="${style}"><v>${value}</v></c>`;
  const widths = headings.map(displayWidth);
  const widen = (column, width) => (widths[column] = Math.max(widths[column], width));
  const headingCells = headings.map((heading, column) =>
    text(`${columnNames[column]}1`, heading, headingStyles[column]),
  );
  const lines = [`<row r="1">${headingCells.join("")}</row>`];
  rows.forEach((row, index) => {
    const at = index + 2;
    const serial = serialOf(row);
    const cells = [serial === null ? text(`A${at}`, row.time, textStyle) : number(`A${at}`, serial, dateStyle)];
    widen(0, serial === null ? displayWidth(row.time) : dateWidth);
    if (row.code !== "") cells.push(text(`B${at}`, row.code, textStyle));
    widen(1, displayWidth(row.code));
    cells.push(number(`C${at}`, row.level, levelStyle));
    widen(2, String(row.level).length);
    lines.push(`<row r="${at}">${cells.join("")}</row>`);
  });
  const columns = columnStyles.map((style, index) => {
    const width = widths[index] + widthMargin;
    return `<col min="${index + 1}" max="${index + 1}" width="${width}" style="${style}" customWidth="1"/>`;
  });
  return (
    `${declaration}<worksheet xmlns="${mainNamespace}" xmlns:r="${relationshipsNamespace}">` +
    `<dimension ref="A1:C${rows.length + 1}"/><sheetViews>${frozenHeading}</sheetViews>` +
    `<sheetFormatPr defaultRowHeight="15"/><cols>${columns.join("")}</cols>` +
    `<sheetData>${lines.join("")}</sheetData></worksheet>`
  );
}

// The page inlines its script in an HTML element, where "</style" would read as an end tag (and
// web/build.js refuses it); so the styles part's end tag is put together as it is written, in a
// way the bundler does not fold back into one string.
const stylesEnd = ["<", "/styleSheet>"].join("");

const left = '<alignment horizontal="left"/>';
const right = '<alignment horizontal="right"/>';
// One of cellXfs: a number format, a font (1 the heading's bold) and an alignment.
const cellStyle = (formatId, fontId, alignment) => {
  const applied = `applyNumberFormat="1"${fontId ? ' applyFont="1"' : ""} applyAlignment="1"`;
  return `<xf numFmtId="${formatId}" fontId="${fontId}" fillId="0" borderId="0" xfId="0" ${applied}>${alignment}</xf>`;
};
const cellStyles = ['<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'];
cellStyles[dateStyle] = cellStyle(dateFormatId, 0, left);
cellStyles[textStyle] = cellStyle(textFormatId, 0, left);
cellStyles[levelStyle] = cellStyle(generalFormatId, 0, right);
cellStyles[leftHeadingStyle] = cellStyle(textFormatId, 1, left);
cellStyles[rightHeadingStyle] = cellStyle(textFormatId, 1, right);

// Two fonts (the heading's bold), the two fills every reader requires first (none and gray125),
// one empty border, one base style and the cells' styles.
const styles =
  `${declaration}<styleSheet xmlns="${mainNamespace}">` +
  `<numFmts count="1"><numFmt numFmtId="${dateFormatId}" formatCode="${dateFormat}"/></numFmts>` +
  '<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>' +
  '<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>' +
  '<fills count="2"><fill><patternFill patternType="none"/></fill>' +
  '<fill><patternFill patternType="gray125"/></fill></fills>' +
  '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  `<cellXfs count="${cellStyles.length}">${cellStyles.join("")}</cellXfs>` +
  `<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>${stylesEnd}`;

const relationship = (id, type, target) =>
  `<Relationship Id="rId${id}" Type="${relationshipsNamespace}/${type}" Target="${target}"/>`;
const relationships = (...items) =>
  `${declaration}<Relationships xmlns="${packageRelationships}">${items.join("")}</Relationships>`;
const override = (part, type) => `<Override PartName="/${part}" ContentType="${officeType}.${type}+xml"/>`;

// The package's parts as text, in the order they go into the archive.
export function sheetParts(rows, headings) {
  const strings = sharedStrings();
  const sheet = worksheet(rows, headings, strings);
  return [
    {
      name: "[Content_Types].xml",
      text:
        `${declaration}<Types xmlns="${contentTypes}">` +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        override("xl/workbook.xml", "spreadsheetml.sheet.main") +
        override("xl/worksheets/sheet1.xml", "spreadsheetml.worksheet") +
        override("xl/styles.xml", "spreadsheetml.styles") +
        override("xl/sharedStrings.xml", "spreadsheetml.sharedStrings") +
        "</Types>",
    },
    { name: "_rels/.rels", text: relationships(relationship(1, "officeDocument", "xl/workbook.xml")) },
    {
      name: "xl/workbook.xml",
      text:
        `${declaration}<workbook xmlns="${mainNamespace}" xmlns:r="${relationshipsNamespace}">` +
        '<bookViews><workbookView/></bookViews><sheets><sheet name="zurvo" sheetId="1" r:id="rId1"/></sheets>' +
        "</workbook>",
    },
    {
      name: "xl/_rels/workbook.xml.rels",
      text: relationships(
        relationship(1, "worksheet", "worksheets/sheet1.xml"),
        relationship(2, "styles", "styles.xml"),
        relationship(3, "sharedStrings", "sharedStrings.xml"),
      ),
    },
    { name: "xl/worksheets/sheet1.xml", text: sheet },
    { name: "xl/styles.xml", text: styles },
    { name: "xl/sharedStrings.xml", text: strings.xml() },
  ];
}

// The archive of the parts, as the page offers it for download.
export function zipParts(parts) {
  const encoder = new TextEncoder();
  return zipOf(parts.map(({ name, text }) => ({ name, bytes: encoder.encode(text) })));
}

// rows: readRows' rows; headings: the three columns' names, in the page's language.
export function sheetOf(rows, headings) {
  return zipParts(sheetParts(rows, headings));
}
