// The page's wiring: one state (the choice, its result, the language, the span shown and the
// chosen reading), drawn by one render. Every event makes a new state and renders it; a result
// that comes back for a choice the user has since replaced is dropped.
import { offerRows, withdraw } from "./downloads.js";
import { explanation, showMerge, showUploads } from "./merge_view.js";
import { byId, fillList, paragraph, setText, unbroken } from "./nodes.js";
import { narrowestPlot, spans } from "./plot.js";
import { drawSeries, placeCursor, readingAt, readingByKey, steppedView, viewTaking } from "./plot_view.js";
import { convertChoice, folderChoice, readFailures, withinFolder } from "./read_files.js";
import { firstStepBack } from "./rows.js";
import { emptyTable, fillTable, listenToTable, markSelected, revealRow, tellMarks } from "./table.js";
import { texts } from "./texts.js";

const moduleBytes = Uint8Array.from(atob(byId("module").textContent.trim()), (c) => c.charCodeAt(0));
const converter = new WebAssembly.Module(moduleBytes);
const languageKey = "zurvodat-language";
const table = byId("rows");
const plotElement = byId("plot");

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

function keepLanguage(language) {
  try {
    localStorage.setItem(languageKey, language);
  } catch {
    // Not kept: the next visit starts from the browser's preference.
  }
}

// The plot is as wide as the result's column.
const plotWidth = () => Math.max(narrowestPlot, Math.round(byId("result").clientWidth));

let state = {
  language: preferredLanguage(),
  // Counts the choices, so that a result can tell whether its choice is still the current one.
  choice: 0,
  result: { kind: "waiting" },
  // Which of several series the table and the plot show.
  shown: 0,
  view: { span: spans.all, window: undefined },
  selected: -1,
  // Whether the chosen reading's line is to be brought into sight (a choice by key or table,
  // never by the pointer, which would move the page under it).
  reveal: false,
  width: plotWidth(),
};

// What render last drew, so that it redraws only what changed.
let drawn = {};
let plotted = null;

function update(change) {
  state = { ...state, reveal: false, ...change };
  render(state);
}

// The rows and gaps a result shows as a series: one log's, or the merged series shown.
function seriesOf(result, shown = state.shown) {
  if (result.kind === "done" && result.rows.length) return { rows: result.rows, gaps: [], out: () => result.out };
  if (result.kind === "several") return result.views[shown] ?? null;
  return null;
}

const headingsOf = (t) => [t.columnTime, t.columnCode, t.columnLevel];
const headings = () => headingsOf(texts[state.language]);
// The sheets' texts, in the language of the moment of a click.
const dating = () => ({ heading: texts[state.language].datingHeading, mark: texts[state.language].datingMark });
const archiveTexts = () => {
  const t = texts[state.language];
  return { headings: headings(), dating: dating(), listName: t.archiveList, listHeadings: t.archiveHeadings };
};
const sheetTexts = { headings, dating, archive: archiveTexts };

function showLanguage(t, language) {
  document.documentElement.lang = language;
  document.title = t.title;
  for (const element of document.querySelectorAll("[data-text]")) setText(element, t[element.dataset.text]);
  fillList(byId("help-steps"), t.help);
  fillList(byId("help-notes"), t.helpNotes);
  for (const button of document.querySelectorAll("[data-language]"))
    button.setAttribute("aria-pressed", String(button.dataset.language === language));
}

function showWarning(t, rows, merged) {
  const warning = byId("warning");
  const back = firstStepBack(rows);
  if (back < 0) return;
  const box = document.createElement("div");
  box.dataset.warning = "backwards";
  box.setAttribute("role", "alert");
  box.append(
    paragraph(t.backwards(back + 1, rows[back].time), { class: "warning-what" }),
    paragraph(t.backwardsWhy),
    paragraph(merged ? t.backwardsMergedHelp : t.backwardsHelp),
  );
  warning.replaceChildren(box);
}

// A series' range, warning and downloads.
// One of several series has its range and downloads in its own part; the table's end offers
// the one shown.
function showSeries(t, series, csvLink, sheetLink, several) {
  const { rows } = series;
  if (!several) setText(byId("range"), t.range(unbroken(rows[0].time), unbroken(rows.at(-1).time)));
  showWarning(t, rows, series.merged);
  const end = byId("download-end");
  offerRows(rows, series.out, [csvLink, end], sheetLink, headings, series.merged ? dating : undefined);
  for (const link of several ? [end] : [csvLink, sheetLink, end]) link.hidden = false;
  byId("download-area").hidden = false;
  byId("table-area").hidden = false;
  byId("plot-area").hidden = false;
}

function showDone(t, result) {
  setText(byId("summary"), t.summary(result.name, result.rows.length));
  const date = document.createElement("strong");
  setText(date, t.reference(result.reference));
  // With no reading there is nothing to date, so no word on how readings are dated.
  const how = result.rows.length ? [" ", t.referenceHow(result.referenceDay)] : [];
  byId("reference").replaceChildren(date, ...how.map((text) => document.createTextNode(text)));
  if (result.rows.length === 0) {
    setText(byId("range"), t.noRows);
    setText(byId("explanation"), t.noRowsWhy);
  }
}

function showRefused(t, result) {
  setText(byId("summary"), t.refused(result.name));
  setText(byId("message-label"), t.programSays(result.name));
  setText(byId("message"), result.message);
  setText(byId("explanation"), explanation(t, result.message));
}

function showUnread(t, result) {
  setText(byId("summary"), t.unreadSummary(result.name));
  setText(byId("explanation"), t.unread[result.failure]);
}

// Another of several series shown in the table and the plot, from its own newest readings; the
// focus stays on the button that showed it, drawn anew.
function showOne(shown) {
  update({ shown, selected: -1, view: { span: state.view.span, window: undefined } });
  byId("series").querySelector('button[aria-pressed="true"]')?.focus();
}

function showSeveral(t, result, shown) {
  setText(byId("summary"), t.merge.several(result.uploads.length));
  showUploads(t, result.uploads, headings);
  showMerge(t, result.merge, result.views, shown, showOne, sheetTexts);
}

// A folder's files that are not uploads, by their paths within it.
function showSkipped(t, skipped) {
  if (!skipped?.length) return;
  setText(byId("skipped-label"), t.folder.skipped(skipped.length));
  fillList(byId("skipped"), skipped.map((name) => [{ name }]));
}

const statusParts = ["summary", "range", "reference", "warning", "message-label", "message", "explanation", "skipped-label", "skipped", "plot-note", "point", "uploads", "uploads-summary"];
const mergedParts = ["merged-heading", "merged-summary", "merged-copies", "merged-gap", "merged-conflicts", "merged-conflict-why", "merged-message", "merged-empty", "series"];
const areas = ["download-area", "plot-area", "table-area", "uploads-box", "merged"];
const links = ["download", "download-sheet", "merged-download", "merged-download-sheet", "download-end", "archive-download"];

function showResult(t, result, shown) {
  for (const id of [...statusParts, ...mergedParts]) byId(id).replaceChildren();
  for (const id of areas) byId(id).hidden = true;
  for (const id of links) {
    withdraw(byId(id));
    byId(id).hidden = true;
  }
  for (const key of ["merge", "gap", "series", "dated"]) delete byId("merged").dataset[key];
  showSkipped(t, result.skipped);
  if (result.kind === "waiting") setText(byId("summary"), t.waiting);
  if (result.kind === "nothing") setText(byId("summary"), t.folder.none);
  if (result.kind === "working") setText(byId("summary"), result.count > 1 ? t.merge.working(result.count) : t.working(result.name));
  if (result.kind === "done") showDone(t, result);
  if (result.kind === "failed") showRefused(t, result);
  if (result.kind === "unread") showUnread(t, result);
  if (result.kind === "several") showSeveral(t, result, shown);
  const series = seriesOf(result, shown);
  if (!series) return;
  const [csv, sheet] = result.kind === "several" ? ["merged-download", "merged-download-sheet"] : ["download", "download-sheet"];
  showSeries(t, series, byId(csv), byId(sheet), result.views?.length > 1);
}

const stepButtons = [...document.querySelectorAll("button[data-step]")];

// The steps shown with a span, each usable while it leads to readings.
function showSteps(view, rows) {
  for (const button of stepButtons) {
    button.hidden = view.span === Infinity;
    button.disabled = steppedView(view, plotted.window, rows, Number(button.dataset.step)) === view;
  }
}

function step(direction) {
  const series = seriesOf(state.result);
  if (!series || !plotted) return;
  const view = steppedView(state.view, plotted.window, series.rows, direction);
  if (view !== state.view) update({ view });
}

const pageStates = { waiting: "ready", working: "working", done: "done", several: "done", failed: "failed", unread: "failed", nothing: "failed" };

function render(s) {
  const t = texts[s.language];
  const languageChanged = drawn.language !== s.language;
  // Another series shown is, for the table and the plot, another result.
  const resultChanged = drawn.result !== s.result || drawn.shown !== s.shown;
  if (languageChanged) showLanguage(t, s.language);
  if (languageChanged || resultChanged) showResult(t, s.result, s.shown);
  const series = seriesOf(s.result, s.shown);
  let before = drawn.selected ?? -1;
  if (resultChanged) {
    before = -1;
    if (series) fillTable(table, series.rows, series.gaps, t);
    else emptyTable(table);
    byId("legend-dated").hidden = !series?.rows.some((row) => row.dated);
  } else if (languageChanged && series) tellMarks(table, t);
  const replot = languageChanged || resultChanged || drawn.view !== s.view || drawn.width !== s.width;
  if (!series) plotted = null;
  else if (replot) {
    plotted = drawSeries(plotElement, series.rows, series.gaps, t, s.width, s.view);
    setText(byId("plot-note"), plotted.leftOut ? t.plotLeftOut(plotted.leftOut) : "");
    showSteps(s.view, series.rows);
  }
  if (series && (replot || before !== s.selected)) {
    markSelected(before, s.selected);
    placeCursor(plotted, s.selected);
    setText(byId("point"), s.selected >= 0 ? t.point(series.rows[s.selected]) : t.plotHint);
  }
  if (series && s.reveal) revealRow(s.selected);
  drawn = s;
  // The state goes last, once everything it stands for is on the page.
  document.documentElement.dataset.state = pageStates[s.result.kind];
}

// A reading chosen: the span moves to take it in when it is outside.
function select(index, reveal) {
  const series = seriesOf(state.result);
  if (!series || index < 0 || index >= series.rows.length) return;
  if (index === state.selected && !reveal) return;
  update({ selected: index, reveal, view: viewTaking(state.view, plotted?.window, series.rows, index) });
}

// A result for a choice since replaced: counted on the page, so that a test can tell it came
// and was not shown.
function dropped() {
  const root = document.documentElement;
  root.dataset.dropped = String(Number(root.dataset.dropped ?? 0) + 1);
}

// A choice: { entries: [{ file, folder, path? }], skipped }, or the promise of one (a folder
// dropped is read as it is walked). It replaces every choice before it.
function whenChosen(choosing, count, name) {
  if (count === 0) return;
  const choice = state.choice + 1;
  // A new choice opens on the whole of its own newest readings, nothing chosen.
  update({ choice, result: { kind: "working", count, name }, shown: 0, selected: -1, view: { span: state.view.span, window: undefined } });
  Promise.resolve(choosing)
    .then(({ entries, skipped }) => convertChoice(converter, entries, skipped))
    .then((result) => {
      if (state.choice === choice) update({ result });
      else dropped();
    });
}

const inputs = ["file", "folder"].map(byId);
// A choice on one input empties the other, which would otherwise still name what it held.
function forgetOthers(kept) {
  for (const input of inputs) if (input !== kept) input.value = "";
}

byId("file").addEventListener("change", (event) => {
  forgetOthers(event.target);
  const files = [...event.target.files];
  whenChosen({ entries: files.map((file) => ({ file, folder: false })), skipped: [] }, files.length, files[0]?.name);
});
byId("folder").addEventListener("change", (event) => {
  forgetOthers(event.target);
  const files = [...event.target.files];
  const choice = folderChoice(files.map((file) => ({ file, path: withinFolder(file.webkitRelativePath || file.name) })));
  // An empty folder is a choice too: of no upload, which the page tells.
  whenChosen(choice, Math.max(files.length, 1), files[0] ? withinFolder(files[0].webkitRelativePath) : "");
});

// A dropped folder's files, by their paths from the folder dropped; the folder's own entries
// read in batches until one comes back empty, as the browser gives them.
async function filesUnder(entry) {
  if (entry.isFile) return [{ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), path: entry.fullPath.replace(/^\//, "") }];
  const reader = entry.createReader();
  const found = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const inner of batch) found.push(...(await filesUnder(inner)));
  }
  return found;
}

// What a drop holds: its files as they are, and its folders' uploads, each by its path from
// what was dropped (within the folder, when one folder alone is dropped). A folder the browser
// won't open (a page opened from a file, in some browsers) is told as such.
async function dropChoice(items) {
  const entries = [];
  const skipped = [];
  const alone = items.length === 1;
  for (const { file, entry } of items) {
    if (!entry?.isDirectory) {
      entries.push({ file, folder: false });
      continue;
    }
    try {
      const found = (await filesUnder(entry)).map((one) => ({ ...one, path: alone ? withinFolder(one.path) : one.path }));
      const choice = folderChoice(found);
      entries.push(...choice.entries);
      skipped.push(...choice.skipped);
    } catch {
      entries.push({ file, failure: readFailures.folder });
    }
  }
  return { entries, skipped };
}
// The whole page takes a drop, not only the marked area, so that a near miss doesn't open
// the file in the browser instead.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  byId("drop").classList.add("dragging");
});
document.addEventListener("dragleave", () => byId("drop").classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  // The inputs would otherwise still name what was chosen before.
  forgetOthers(null);
  byId("drop").classList.remove("dragging");
  const transfer = event.dataTransfer;
  if (!transfer) return;
  // Only the drop itself can tell a folder from a file, and only while it is handled.
  const files = [...transfer.files];
  const entries = [...transfer.items].filter((item) => item.kind === "file").map((item) => item.webkitGetAsEntry?.() ?? null);
  const items = files.map((file, index) => ({ file, entry: entries[index] }));
  whenChosen(dropChoice(items), files.length, files[0]?.name);
});

for (const button of document.querySelectorAll("[data-language]"))
  button.addEventListener("click", () => {
    keepLanguage(button.dataset.language);
    update({ language: button.dataset.language });
  });

for (const choice of document.querySelectorAll('input[name="span"]'))
  choice.addEventListener("change", () => update({ view: { span: spans[choice.value], window: undefined } }));

// The pointer picks the reading under it and leaves the page where it is.
function pickAt(event) {
  if (plotted) select(readingAt(plotElement, plotted, event.clientX, event.clientY), false);
}
plotElement.addEventListener("pointermove", pickAt);
plotElement.addEventListener("pointerdown", pickAt);
for (const button of stepButtons) button.addEventListener("click", () => step(Number(button.dataset.step)));
// Page Up and Page Down on the plot step the span as the buttons do.
const pageSteps = { PageUp: -1, PageDown: 1 };
plotElement.addEventListener("keydown", (event) => {
  const series = seriesOf(state.result);
  if (!series) return;
  if (event.key in pageSteps) {
    event.preventDefault();
    step(pageSteps[event.key]);
    return;
  }
  const next = readingByKey(series.rows, state.selected, event.key);
  if (next === null) return;
  event.preventDefault();
  select(next, true);
});
listenToTable(table, (index) => select(index, true));

// A plot drawn for another width (a window resized, a phone turned, the page printed) is drawn
// again, once the change has settled.
let resizing = 0;
new ResizeObserver(() => {
  clearTimeout(resizing);
  resizing = setTimeout(() => {
    if (plotWidth() !== state.width) update({ width: plotWidth() });
  }, 100);
}).observe(byId("result"));

render(state);
