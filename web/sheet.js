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
// time's, the code's and the mark's columns read from the left, a date and a time that is on no
// calendar alike, and the numbers' (the level, a series' counts) from the right; each heading
// sits as its column's values do.
const dateStyle = 1;
const textStyle = 2;
const numberStyle = 3;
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

const columnNames = ["A", "B", "C", "D", "E"];
// The heading row stays in view while the rows scroll under it.
const frozenHeading =
  '<sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>' +
  '<selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView>';

// A sheet's column: its heading's style; the style a cell typed in later takes, so that it
// reads and sits as the column's rows do; and, for one record, its cell ({ text } or
// { number }, with its style; null for none) and the width of what it shows.
const column = (headingStyle, style, cell, width) => ({ headingStyle, style, cell, width });

// The series' columns: the date and time (a date where the printed time is a calendar time,
// else its text), the code as text, the level as a number.
const timeCell = (row) =>
  serialOf(row) === null ? { text: row.time, style: textStyle } : { number: serialOf(row), style: dateStyle };
const readingColumns = [
  column(leftHeadingStyle, dateStyle, timeCell, (row) => (serialOf(row) === null ? displayWidth(row.time) : dateWidth)),
  column(
    leftHeadingStyle,
    textStyle,
    (row) => (row.code === "" ? null : { text: row.code, style: textStyle }),
    (row) => displayWidth(row.code),
  ),
  column(
    rightHeadingStyle,
    numberStyle,
    (row) => ({ number: row.level, style: numberStyle }),
    (row) => String(row.level).length,
  ),
];

// The fourth column, the mark of a reading dated from the readings either side; empty on one
// that an upload printed.
const datingColumn = (mark) =>
  column(
    leftHeadingStyle,
    textStyle,
    (row) => (row.dated ? { text: mark, style: textStyle } : null),
    (row) => (row.dated ? displayWidth(mark) : 0),
  );

function worksheet(headings, columns, records, strings) {
  if (headings.length !== columns.length)
    throw new Error(`${headings.length} headings for a sheet of ${columns.length} columns`);
  const cellXml = (reference, cell) =>
    "text" in cell
      ? `<c r="${reference}" s="${cell.style}" t="s"><v>${strings.indexOf(cell.text)}</v></c>`
      : `<c r="${reference}" s="${cell.style}"><v>${cell.number}</v></c>`;
  const widths = headings.map(displayWidth);
  const headingCells = headings.map((heading, index) =>
    cellXml(`${columnNames[index]}1`, { text: heading, style: columns[index].headingStyle }),
  );
  const lines = [`<row r="1">${headingCells.join("")}</row>`];
  records.forEach((record, index) => {
    const at = index + 2;
    const cells = [];
    columns.forEach(({ cell, width }, place) => {
      const filled = cell(record);
      if (filled !== null) cells.push(cellXml(`${columnNames[place]}${at}`, filled));
      widths[place] = Math.max(widths[place], width(record));
    });
    lines.push(`<row r="${at}">${cells.join("")}</row>`);
  });
  const cols = columns.map(({ style }, index) => {
    const width = widths[index] + widthMargin;
    return `<col min="${index + 1}" max="${index + 1}" width="${width}" style="${style}" customWidth="1"/>`;
  });
  const corner = `${columnNames[columns.length - 1]}${records.length + 1}`;
  return (
    `${declaration}<worksheet xmlns="${mainNamespace}" xmlns:r="${relationshipsNamespace}">` +
    `<dimension ref="A1:${corner}"/><sheetViews>${frozenHeading}</sheetViews>` +
    `<sheetFormatPr defaultRowHeight="15"/><cols>${cols.join("")}</cols>` +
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
cellStyles[numberStyle] = cellStyle(generalFormatId, 0, right);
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

// The workbook's sheets' names, as every reader takes them: at most 31 characters, none of
// []:*?/\ nor a control character, no quote at either end, none empty (a sheet's place in the
// book stands in), and no two alike in any letter case. A name taken is followed by " (2)",
// " (3)" and so on, shortened to make room. One reader keeps "History" for itself.
const longestSheetName = 31;
const forbiddenInSheetName = /[[\]:*?/\\\u0000-\u001f]/g;
const reservedSheetNames = ["history"];

// The text's first UTF-16 units, no more than the length, never half a surrogate pair.
function clipped(text, length) {
  const clip = text.slice(0, length);
  return /[\ud800-\udbff]$/.test(clip) ? clip.slice(0, -1) : clip;
}

// wanted: the names wanted, in the book's order; gives the names to use, in the same order.
export function sheetNames(wanted) {
  const taken = new Set(reservedSheetNames);
  return wanted.map((name, index) => {
    const clean = clipped(String(name).replace(forbiddenInSheetName, "-"), longestSheetName).replace(/^'+|'+$/g, "");
    const base = clean === "" ? String(index + 1) : clean;
    let unique = base;
    for (let copy = 2; taken.has(unique.toLowerCase()); ++copy) {
      const suffix = ` (${copy})`;
      unique = clipped(base, longestSheetName - suffix.length) + suffix;
    }
    taken.add(unique.toLowerCase());
    return unique;
  });
}

// A series' sheet's name: the dates of its first and last rows (one date where they agree),
// with dashes for the slashes a sheet's name may not hold.
export function seriesSheetName(rows) {
  const date = (row) => row.time.split(" ")[0].replaceAll("/", "-");
  if (rows.length === 0) return "";
  const [first, last] = [date(rows[0]), date(rows.at(-1))];
  return first === last ? first : `${first} \u2013 ${last}`;
}

// The package's parts as text, in the order they go into the archive, for sheets of
// { name, headings, columns, records }, the first the one the book opens on.
function bookParts(sheets) {
  const strings = sharedStrings();
  const worksheets = sheets.map((sheet, index) => ({
    part: `worksheets/sheet${index + 1}.xml`,
    text: worksheet(sheet.headings, sheet.columns, sheet.records, strings),
  }));
  const sheetEntries = sheets.map(
    (sheet, index) => `<sheet name="${escapeXml(sheet.name)}" sheetId="${index + 1}" r:id="rId${index + 1}"/>`,
  );
  return [
    {
      name: "[Content_Types].xml",
      text:
        `${declaration}<Types xmlns="${contentTypes}">` +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        override("xl/workbook.xml", "spreadsheetml.sheet.main") +
        worksheets.map(({ part }) => override(`xl/${part}`, "spreadsheetml.worksheet")).join("") +
        override("xl/styles.xml", "spreadsheetml.styles") +
        override("xl/sharedStrings.xml", "spreadsheetml.sharedStrings") +
        "</Types>",
    },
    { name: "_rels/.rels", text: relationships(relationship(1, "officeDocument", "xl/workbook.xml")) },
    {
      name: "xl/workbook.xml",
      text:
        `${declaration}<workbook xmlns="${mainNamespace}" xmlns:r="${relationshipsNamespace}">` +
        `<bookViews><workbookView/></bookViews><sheets>${sheetEntries.join("")}</sheets>` +
        "</workbook>",
    },
    {
      name: "xl/_rels/workbook.xml.rels",
      text: relationships(
        ...worksheets.map(({ part }, index) => relationship(index + 1, "worksheet", part)),
        relationship(sheets.length + 1, "styles", "styles.xml"),
        relationship(sheets.length + 2, "sharedStrings", "sharedStrings.xml"),
      ),
    },
    ...worksheets.map(({ part, text }) => ({ name: `xl/${part}`, text })),
    { name: "xl/styles.xml", text: styles },
    { name: "xl/sharedStrings.xml", text: strings.xml() },
  ];
}

// One series' readings as a sheet's columns and records. Without the dating's texts there are
// three columns, and no row may be dated: its mark would have nowhere to go.
function readingSheet(name, rows, headings, dating) {
  if (!dating) {
    if (rows.some((row) => row.dated)) throw new Error("a dated reading needs the dating column's texts");
    return { name, headings, columns: readingColumns, records: rows };
  }
  return {
    name,
    headings: [...headings, dating.heading],
    columns: [...readingColumns, datingColumn(dating.mark)],
    records: rows,
  };
}

const defaultSheetName = "zurvo";

// rows: readRows' rows in the device's order, those dated from the readings either side
// marked { ...row, dated: true }; headings: the three columns' names, in the page's language;
// dating (optional): { heading, mark }, the fourth column's name and the text it holds on a
// dated reading. Without dating the sheet is the three columns of one upload's rows.
export function sheetParts(rows, headings, dating = null) {
  return bookParts([readingSheet(defaultSheetName, rows, headings, dating)]);
}

// The first sheet's columns: the series' sheet's name, then its counts.
const countFields = ["uploads", "readings", "gap", "dated"];
const countColumn = (field) =>
  column(
    rightHeadingStyle,
    numberStyle,
    (entry) => ({ number: entry[field], style: numberStyle }),
    (entry) => String(entry[field]).length,
  );
const listColumns = [
  column(
    leftHeadingStyle,
    textStyle,
    (entry) => ({ text: entry.name, style: textStyle }),
    (entry) => displayWidth(entry.name),
  ),
  ...countFields.map(countColumn),
];

// series: [{ rows, uploads, readings, gap, dated }], in the page's order: each series' rows as
// sheetParts takes them, and its counts of uploads, printed readings, readings no upload
// printed and those of them dated. texts: { headings, dating } as sheetParts takes them, and
// listName and listHeadings, the first sheet's name and its five columns' names (the series'
// sheet, then the four counts). The first sheet lists the series, each of the others holds one.
export function archiveParts(series, texts) {
  if (!texts.dating) throw new Error("an archive's series sheets need the dating column's texts");
  for (const one of series)
    for (const field of countFields)
      if (!Number.isInteger(one[field]) || one[field] < 0)
        throw new Error(`a series' ${field} must be a count: ${JSON.stringify(one[field])}`);
  const names = sheetNames([texts.listName, ...series.map((one) => seriesSheetName(one.rows))]);
  const list = {
    name: names[0],
    headings: texts.listHeadings,
    columns: listColumns,
    records: series.map((one, index) => ({ ...one, name: names[index + 1] })),
  };
  const sheets = series.map((one, index) => readingSheet(names[index + 1], one.rows, texts.headings, texts.dating));
  return bookParts([list, ...sheets]);
}

// The archive of the parts, as the page offers it for download.
export function zipParts(parts) {
  const encoder = new TextEncoder();
  return zipOf(parts.map(({ name, text }) => ({ name, bytes: encoder.encode(text) })));
}

// The .xlsx of one series (or of one upload's rows), as sheetParts gives its parts.
export function sheetOf(rows, headings, dating = null) {
  return zipParts(sheetParts(rows, headings, dating));
}

// The .xlsx of every series, as archiveParts gives its parts.
export function archiveOf(series, texts) {
  return zipParts(archiveParts(series, texts));
}
