// The page itself: the language, the choice or drop of files, one run of the module for each,
// and the result shown as text nodes only, so that nothing of a file's bytes becomes markup.
// The rows are always the program's own: the page reads them back and never dates one itself.
import { referenceDate, referenceFields } from "./log.js";
import { drawPlot, narrowestPlot, nearestPoint, plotHeight, plottable, spans } from "./plot.js";
import { mergedCsv, mergeUploads } from "./merge.js";
import { dateRangeName, firstStepBack, readRows } from "./rows.js";
import { logReadLimit, runZurvodat } from "./run.js";
import { sheetOf } from "./sheet.js";
import { texts } from "./texts.js";

const moduleBytes = Uint8Array.from(atob(document.getElementById("module").textContent.trim()), (c) => c.charCodeAt(0));
const converter = new WebAssembly.Module(moduleBytes);
const byId = (id) => document.getElementById(id);
const csvType = "text/csv";
const sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const languageKey = "zurvodat-language";

let language = preferredLanguage();
// What the page shows, kept so that a change of language can show it again.
let shown = { kind: "waiting" };
let plotted = null;
let selected = -1;
let view = { span: spans.all, end: undefined };

// The language chosen before, where the browser keeps it for a page opened from a file;
// otherwise Japanese, unless the browser prefers English to it.
function preferredLanguage() {
  try {
    const kept = localStorage.getItem(languageKey);
    if (kept in texts) return kept;
  } catch {
    // Storage refused: the browser's preference decides.
  }
  for (const tag of navigator.languages || [navigator.language || ""]) {
    const base = tag.toLowerCase().split("-")[0];
    if (base in texts) return base;
  }
  return "ja";
}

function keepLanguage() {
  try {
    localStorage.setItem(languageKey, language);
  } catch {
    // Not kept: the next visit starts from the browser's preference.
  }
}

// A file's name in an element of its own, so that its characters can't reorder the words
// beside it.
function isolated(name) {
  const element = document.createElement("bdi");
  element.className = "file-name";
  element.appendChild(document.createTextNode(name));
  return element;
}

// A text, or a text's parts with the names in them.
function setText(element, content) {
  const parts = Array.isArray(content) ? content : [content];
  element.replaceChildren(...parts.map((part) => (typeof part === "string" ? document.createTextNode(part) : isolated(part.name))));
}

function paragraph(content, attributes = {}) {
  const element = document.createElement("p");
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  setText(element, content);
  return element;
}

function fillList(list, lines) {
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement("li");
    setText(item, line);
    return item;
  }));
}

function showLanguage() {
  const t = texts[language];
  document.documentElement.lang = language;
  document.title = t.title;
  for (const element of document.querySelectorAll("[data-text]")) setText(element, t[element.dataset.text]);
  fillList(byId("help-steps"), t.help);
  fillList(byId("help-notes"), t.helpNotes);
  for (const button of document.querySelectorAll("[data-language]"))
    button.setAttribute("aria-pressed", String(button.dataset.language === language));
  showResult();
}

function base64Of(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

function offer(link, bytes, type, name) {
  link.href = `data:${type};base64,${base64Of(bytes)}`;
  link.download = name;
}

// Each row as printed, in three cells; a row gets focus by the arrow keys, one stop for the
// whole table.
function fillTable(rows) {
  const body = byId("rows").tBodies[0];
  const lines = document.createDocumentFragment();
  rows.forEach((row, index) => {
    const line = document.createElement("tr");
    line.tabIndex = index === 0 ? 0 : -1;
    if (row.when === null) line.className = "off-calendar";
    for (const cell of [row.time, row.code, String(row.level)]) {
      const td = document.createElement("td");
      td.appendChild(document.createTextNode(cell));
      line.appendChild(td);
    }
    lines.appendChild(line);
  });
  body.replaceChildren(lines);
}

// The plot is as wide as the result's column, read before the table goes in, so that no
// layout of the rows is forced.
function plotWidth() {
  return byId("result").clientWidth;
}

function drawRows(t, width) {
  const rows = shown.rows;
  const svg = byId("plot");
  plotted = drawPlot(svg, rows, t, width, view);
  svg.setAttribute("aria-label", t.plotLabel(plotted.points.size));
  setText(byId("plot-note"), plotted.leftOut ? t.plotLeftOut(plotted.leftOut) : "");
}

// The span shown moves to take in a row chosen outside it.
function bringIntoView(index) {
  const when = shown.rows[index].when;
  if (!plotted || !plotted.window || when === null) return false;
  if (when >= plotted.window.first && when <= plotted.window.last) return false;
  view.end = when + Math.min(view.span, spans.day) / 2;
  return true;
}

function selectRow(index, scroll) {
  const rows = shown.rows;
  if (!rows || index < 0 || index >= rows.length) return;
  const t = texts[language];
  const body = byId("rows").tBodies[0];
  const before = body.rows[selected];
  if (before) {
    before.classList.remove("selected");
    before.removeAttribute("aria-selected");
    before.tabIndex = -1;
  }
  selected = index;
  const line = body.rows[index];
  line.classList.add("selected");
  line.setAttribute("aria-selected", "true");
  line.tabIndex = 0;
  if (scroll) line.scrollIntoView({ block: "nearest" });
  if (bringIntoView(index)) drawRows(t, plotted.width);
  const point = plotted && plotted.points.get(index);
  if (point) {
    plotted.cursor.setAttribute("cx", String(point.x));
    plotted.cursor.setAttribute("cy", String(point.y));
    plotted.cursor.setAttribute("visibility", "visible");
  } else if (plotted && plotted.cursor) plotted.cursor.setAttribute("visibility", "hidden");
  setText(byId("point"), t.point(rows[index]));
}

function showWarning(t, rows) {
  const warning = byId("warning");
  const back = firstStepBack(rows);
  if (back < 0) {
    warning.replaceChildren();
    return;
  }
  const box = document.createElement("div");
  box.dataset.warning = "backwards";
  box.setAttribute("role", "alert");
  box.append(
    paragraph(t.backwards(back + 1, rows[back].time), { class: "warning-what" }),
    paragraph(t.backwardsWhy),
    paragraph(t.backwardsHelp),
  );
  warning.replaceChildren(box);
}

const headingsOf = (t) => [t.columnTime, t.columnCode, t.columnLevel];

// The downloads of some rows, named after their dates: the CSV as the program wrote it and the
// sheet in the page's language.
function offerRows(t, rows, out, csvLinks, sheetLink) {
  const name = `zurvo-${dateRangeName(rows)}`;
  for (const link of csvLinks) offer(link, out, csvType, `${name}.csv`);
  offer(sheetLink, sheetOf(rows, headingsOf(t)), sheetType, `${name}.xlsx`);
}

// A series of rows, one log's or the merge's: its range, the warning, the downloads, the plot
// and the table.
function showSeries(t, width, rows, out, csvLink, sheetLink) {
  setText(byId("range"), t.range(rows[0].time, rows.at(-1).time));
  showWarning(t, rows);
  offerRows(t, rows, out, [csvLink, byId("download-end")], sheetLink);
  for (const link of [csvLink, sheetLink]) link.hidden = false;
  byId("download-area").hidden = false;
  byId("table-area").hidden = false;
  byId("plot-area").hidden = false;
  drawRows(t, width);
  if (selected >= 0) selectRow(selected, false);
  else setText(byId("point"), t.plotHint);
}

function showDone(t, width) {
  const rows = shown.rows;
  setText(byId("summary"), t.summary(shown.name, rows.length));
  const reference = byId("reference");
  const date = document.createElement("strong");
  setText(date, t.reference(shown.reference));
  reference.replaceChildren(date, document.createTextNode(" "), document.createTextNode(t.referenceHow(shown.referenceDay)));
  if (rows.length === 0) {
    setText(byId("range"), t.noRows);
    setText(byId("explanation"), t.noRowsWhy);
    return;
  }
  showSeries(t, width, rows, shown.out, byId("download"), byId("download-sheet"));
}

// What the program said of a file it refused, and what to do about it.
function explanation(t, message) {
  return t.explain[message.replace(/^[^:]*: /, "")] || t.explain.other;
}

function showRefused(t) {
  setText(byId("summary"), t.refused(shown.name));
  setText(byId("message-label"), t.programSays(shown.name));
  setText(byId("message"), shown.message);
  setText(byId("explanation"), explanation(t, shown.message));
}

function link(text) {
  const element = document.createElement("a");
  element.className = "button";
  setText(element, text);
  return element;
}

// One file's own line among several: its rows and their downloads, or the program's refusal.
function uploadItem(t, upload) {
  const item = document.createElement("li");
  if (upload.kind === "failed") {
    const message = document.createElement("code");
    message.className = "message";
    setText(message, upload.message);
    item.append(paragraph([{ name: upload.name }, t.merge.uploadRefused]), message, paragraph(explanation(t, upload.message)));
    return item;
  }
  item.append(paragraph([{ name: upload.name }, t.merge.uploadRows(upload.rows.length)]));
  if (upload.rows.length) {
    const csv = link(t.download);
    const sheet = link(t.downloadSheet);
    offerRows(t, upload.rows, upload.out, [csv], sheet);
    item.append(csv, " ", sheet);
  }
  return item;
}

// Only the first conflicts are spelled out: a month's uploads can date hundreds alike.
const conflictsShown = 10;

function showMerge(t, merge) {
  const m = t.merge;
  const area = byId("merged");
  area.hidden = false;
  setText(byId("merged-heading"), m.heading);
  if (merge.kind !== "merged") {
    area.dataset.merge = "refused";
    const reason = merge.reason === "tooFew" ? m.tooFew : [...m.refused(merge.upload), t.sentenceGap, ...m.reasons[merge.reason](merge.upload, merge.other)];
    setText(byId("merged-message"), reason);
    return;
  }
  area.dataset.merge = "done";
  area.dataset.gap = String(merge.gap);
  setText(byId("merged-summary"), m.summary(merge.readings, merge.uploads));
  fillList(byId("merged-copies"), merge.copies.map((copy) => m.copy(copy.name, copy.sameAs)));
  setText(byId("merged-gap"), merge.gap ? [m.gap(merge.gap), m.gapWhy, m.advice].join(t.sentenceGap) : m.noGap);
  const conflicts = merge.conflicts.slice(0, conflictsShown).map((conflict) => m.conflict(conflict));
  if (merge.conflicts.length > conflictsShown) conflicts.push(m.conflictsMore(merge.conflicts.length - conflictsShown));
  fillList(byId("merged-conflicts"), conflicts);
  setText(byId("merged-conflict-why"), merge.conflicts.length ? m.conflictWhy : "");
}

function showSeveral(t, width) {
  setText(byId("summary"), t.merge.several(shown.uploads.length));
  const list = byId("uploads");
  list.replaceChildren(...shown.uploads.map((upload) => uploadItem(t, upload)));
  list.hidden = false;
  showMerge(t, shown.merge);
  if (shown.rows.length) showSeries(t, width, shown.rows, shown.out, byId("merged-download"), byId("merged-download-sheet"));
}

const mergedParts = ["merged-heading", "merged-summary", "merged-copies", "merged-gap", "merged-conflicts", "merged-conflict-why", "merged-message"];
const links = ["download", "download-sheet", "merged-download", "merged-download-sheet", "download-end"];

function showResult(width = plotWidth()) {
  const t = texts[language];
  for (const id of ["summary", "range", "reference", "warning", "message-label", "message", "explanation", "plot-note", "point", "uploads", ...mergedParts])
    byId(id).replaceChildren();
  for (const id of ["download-area", "plot-area", "table-area", "uploads", "merged"]) byId(id).hidden = true;
  for (const id of links) {
    byId(id).removeAttribute("href");
    byId(id).hidden = true;
  }
  for (const key of ["merge", "gap"]) delete byId("merged").dataset[key];
  plotted = null;
  if (shown.kind === "waiting") setText(byId("summary"), t.waiting);
  if (shown.kind === "working") setText(byId("summary"), shown.count ? t.merge.working(shown.count) : t.working(shown.name));
  if (shown.kind === "done") showDone(t, width);
  if (shown.kind === "failed") showRefused(t);
  if (shown.kind === "several") showSeveral(t, width);
}

// The state goes last, once everything it stands for is on the page.
function show(result, width) {
  shown = result;
  showResult(width);
  document.documentElement.dataset.state = result.kind;
}

// What the program is given for a chosen entry: a folder as a folder, so that it says what it
// says of one; a file's first bytes.
async function contentOf(file, isFolder) {
  if (isFolder) return { folder: true };
  const bytes = new Uint8Array(await file.slice(0, logReadLimit).arrayBuffer());
  return { bytes, size: file.size };
}

const decoded = (bytes) => new TextDecoder().decode(bytes);

// One chosen file run through the program: its rows, or the program's refusal.
async function convertOne(file, isFolder, name = file.name) {
  let content;
  try {
    content = await contentOf(file, isFolder);
  } catch (error) {
    // The page reads the file on the program's behalf, so a failed read is told as the program
    // tells one: the file's name as it knows it, and the reason.
    return { kind: "failed", name, message: `zurvo.dat: ${error.message}` };
  }
  const run = runZurvodat(converter, ["zurvodat", "-c"], content);
  // The program's own message, without its line end, if it has one.
  if (run.status !== 0) return { kind: "failed", name, message: decoded(run.err).replace(/\r\n$/, "") };
  return {
    kind: "done", name, rows: readRows(run.out), out: run.out, bytes: content.bytes,
    reference: referenceDate(content.bytes), referenceDay: referenceFields(content.bytes)[2],
  };
}

// The rows go in after the plot, which is drawn at the width read before them.
function showRows(result) {
  const width = plotWidth();
  shown = result;
  showResult(width);
  fillTable(result.rows || []);
  document.documentElement.dataset.state = result.kind === "failed" ? "failed" : "done";
}

// Files of one name (each upload is often telk.dat) are told apart by their place in the choice.
function namesOf(files) {
  const names = files.map((file) => file.name);
  return names.map((name, index) => (names.indexOf(name) === names.lastIndexOf(name) ? name : `${name} (${index + 1})`));
}

// Several files: each one's own result, then their rows merged into one series when they are
// uploads of one device.
async function convertSeveral(files, folders) {
  show({ kind: "working", count: files.length });
  const names = namesOf(files);
  const uploads = [];
  for (const [index, file] of files.entries()) uploads.push(await convertOne(file, folders[index] === true, names[index]));
  const converted = uploads.filter((upload) => upload.kind === "done");
  const merge = converted.length < 2 ? { kind: "refused", reason: "tooFew" } : mergeUploads(converted);
  const rows = merge.kind === "merged" ? merge.rows : [];
  showRows({ kind: "several", uploads, merge, rows, out: new TextEncoder().encode(mergedCsv(rows)) });
}

function whenChosen(list, folders = []) {
  const files = [...(list || [])];
  if (files.length === 0) return;
  selected = -1;
  view = { span: view.span, end: undefined };
  if (files.length > 1) {
    convertSeveral(files, folders);
    return;
  }
  show({ kind: "working", name: files[0].name });
  convertOne(files[0], folders[0] === true).then(showRows);
}

byId("file").addEventListener("change", (event) => whenChosen(event.target.files));
// The whole page takes a drop, not only the marked area, so that a near miss doesn't open
// the file in the browser instead.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  byId("drop").classList.add("dragging");
});
document.addEventListener("dragleave", () => byId("drop").classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  // The input would otherwise still name the file chosen before.
  byId("file").value = "";
  byId("drop").classList.remove("dragging");
  const transfer = event.dataTransfer;
  if (!transfer) return;
  // Only the drop itself can tell a folder from a file, and only while it is handled.
  const folders = [...transfer.items].filter((item) => item.kind === "file").map((item) => item.webkitGetAsEntry?.()?.isDirectory === true);
  whenChosen(transfer.files, folders);
});
for (const button of document.querySelectorAll("[data-language]"))
  button.addEventListener("click", () => {
    language = button.dataset.language;
    keepLanguage();
    showLanguage();
  });

for (const choice of document.querySelectorAll('input[name="span"]'))
  choice.addEventListener("change", () => {
    view = { span: spans[choice.value], end: undefined };
    if (shown.kind !== "done" || !plotted) return;
    drawRows(texts[language], plotted.width);
    if (selected >= 0) selectRow(selected, false);
  });

const plotElement = byId("plot");
function pickAt(event) {
  if (!plotted || plotted.points.size === 0) return;
  const box = plotElement.getBoundingClientRect();
  const x = ((event.clientX - box.left) / box.width) * plotted.width;
  const y = ((event.clientY - box.top) / box.height) * plotHeight;
  selectRow(nearestPoint(plotted.points, x, y), true);
}
plotElement.addEventListener("pointermove", pickAt);
plotElement.addEventListener("pointerdown", pickAt);

// The arrow keys step through the rows that have a point, in the rows' order.
const keySteps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
plotElement.addEventListener("keydown", (event) => {
  if (!plotted) return;
  const order = plottable(shown.rows);
  if (order.length === 0) return;
  const at = order.indexOf(selected);
  let next = null;
  if (event.key in keySteps) next = order[Math.min(order.length - 1, Math.max(0, at < 0 ? 0 : at + keySteps[event.key]))];
  if (event.key === "Home") next = order[0];
  if (event.key === "End") next = order.at(-1);
  if (next === null) return;
  event.preventDefault();
  selectRow(next, true);
});

// A row is chosen by a click or by Enter; the arrow keys move between rows.
const tableBody = byId("rows").tBodies[0];
const rowOf = (target) => target.closest && target.closest("tr");
tableBody.addEventListener("click", (event) => {
  const line = rowOf(event.target);
  if (line) selectRow(line.sectionRowIndex, false);
});
tableBody.addEventListener("keydown", (event) => {
  const line = rowOf(event.target);
  if (!line) return;
  const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
  if (event.key === "Enter") selectRow(line.sectionRowIndex, false);
  else if (step) {
    const next = tableBody.rows[line.sectionRowIndex + step];
    if (next) {
      line.tabIndex = -1;
      next.tabIndex = 0;
      next.focus();
    }
  } else return;
  event.preventDefault();
});

// A plot drawn for another width (a window resized, a phone turned, the page printed) is drawn
// again, once the change has settled.
let resizing = 0;
new ResizeObserver(() => {
  clearTimeout(resizing);
  resizing = setTimeout(() => {
    if (!plotted || Math.max(narrowestPlot, Math.round(plotWidth())) === plotted.width) return;
    drawRows(texts[language], plotWidth());
    if (selected >= 0) selectRow(selected, false);
  }, 100);
}).observe(byId("result"));

showLanguage();
document.documentElement.dataset.state = "ready";
