// The view of several files: each file's own line (its name, its readings, their dates and
// downloads, or why it was not converted), and the merge of them, or why there is none.
import { offer, offerRows, sheetType } from "./downloads.js";
import { byId, fillList, paragraph, setText, unbroken } from "./nodes.js";
import { archiveOf } from "./sheet.js";

// What the program said of a file it refused, and what to do about it.
export function explanation(t, message) {
  return t.explain[message.replace(/^[^:]*: /, "")] || t.explain.other;
}

export function link(text) {
  const element = document.createElement("a");
  element.className = "button";
  setText(element, text);
  return element;
}

function uploadItem(t, upload, headings) {
  const item = document.createElement("li");
  const name = { name: upload.name };
  if (upload.kind === "unread") {
    item.append(paragraph([name, t.merge.uploadUnread]), paragraph(t.unread[upload.failure]));
    return item;
  }
  if (upload.kind === "failed") {
    const message = document.createElement("code");
    message.className = "message";
    setText(message, upload.message);
    item.append(paragraph([name, t.merge.uploadRefused]), message, paragraph(explanation(t, upload.message)));
    return item;
  }
  const { rows } = upload;
  item.append(paragraph([name, t.merge.uploadRows(rows.length)]));
  if (rows.length) {
    item.append(paragraph(t.range(unbroken(rows[0].time), unbroken(rows.at(-1).time)), { class: "upload-range" }));
    const csv = link(t.download);
    const sheet = link(t.downloadSheet);
    offerRows(rows, () => upload.out, [csv], sheet, headings);
    item.append(csv, " ", sheet);
  }
  return item;
}

// As many files as are listed open; more are a click away, so that the merge is not far below.
const filesListedOpen = 6;
// The files the list was opened or closed for: a change of language keeps the user's choice.
let listedFor = null;

export function showUploads(t, uploads, headings) {
  const box = byId("uploads-box");
  setText(byId("uploads-summary"), t.merge.uploadsHeading(uploads.length));
  byId("uploads").replaceChildren(...uploads.map((upload) => uploadItem(t, upload, headings)));
  if (listedFor !== uploads) box.open = uploads.length <= filesListedOpen;
  listedFor = uploads;
  box.hidden = false;
}

// Only the first conflicts are spelled out: a month's uploads can date hundreds alike.
const conflictsShown = 10;

function refusalText(t, merge) {
  const m = t.merge;
  if (merge.reason === "tooFew") return m.tooFew;
  return [...m.refused(merge.upload), t.sentenceGap, ...m.reasons[merge.reason](merge.upload, merge.other, merge)];
}

// A series' gap: how many readings no upload printed and how many of them are dated from the
// readings either side.
function gapCount(t, series) {
  const m = t.merge;
  if (!series.gap) return [m.noGap];
  return [m.gap(series.gap), ...(series.dated ? [m.dated(series.dated, series.undated)] : [])];
}

// Why readings were dated, and why a gap comes and what to do for none: said once for every
// series.
function gapWhy(t, merge) {
  const m = t.merge;
  if (!merge.gap) return [];
  return [...(merge.dated ? [m.datedWhy] : []), m.gapWhy, m.advice];
}

function conflictLines(t, conflicts) {
  const m = t.merge;
  const lines = conflicts.slice(0, conflictsShown).map((conflict) => m.conflict(conflict));
  if (conflicts.length > conflictsShown) lines.push(m.conflictsMore(conflicts.length - conflictsShown));
  return lines;
}

const dayOf = (row) => row.time.split(" ")[0];

// Why a series is apart from the ones before it, from what the bytes show.
const apartText = (t, apart) => [t.merge.apart, t.sentenceGap, ...t.merge.reasons[apart.reason](apart.upload, apart.other, apart)];

// One series' own part: its name, why it is apart, its counts, gap, conflicts and downloads,
// and a button that shows it in the table and the plot.
function seriesItem(t, view, index, shown, show, texts) {
  const { series } = view;
  const m = t.merge;
  const item = document.createElement("li");
  Object.assign(item.dataset, {
    seriesIndex: String(index + 1), uploads: String(series.uploads.length), readings: String(series.printed),
    gap: String(series.gap), dated: String(series.dated),
  });
  item.classList.toggle("shown", index === shown);
  const name = document.createElement("h4");
  setText(name, m.seriesName(index + 1, dayOf(series.rows[0]), dayOf(series.rows.at(-1)), series.uploads.length));
  item.append(name);
  if (series.apart) item.append(paragraph(apartText(t, series.apart), { class: "series-apart" }));
  item.append(
    paragraph(m.summary(series.printed, series.uploads.length)),
    paragraph(t.range(unbroken(view.rows[0].time), unbroken(view.rows.at(-1).time)), { class: "upload-range" }),
    paragraph(gapCount(t, series).join(t.sentenceGap)),
  );
  const conflicts = document.createElement("ul");
  fillList(conflicts, conflictLines(t, series.conflicts));
  item.append(conflicts);
  if (series.conflicts.length) item.append(paragraph(m.conflictWhy));
  const csv = link(m.downloadSeries);
  const sheet = link(m.downloadSeriesSheet);
  csv.dataset.download = "csv";
  sheet.dataset.download = "xlsx";
  offerRows(view.rows, view.out, [csv], sheet, texts.headings, texts.dating);
  const button = document.createElement("button");
  button.type = "button";
  button.className = "button show-series";
  button.setAttribute("aria-pressed", String(index === shown));
  setText(button, m.showSeries);
  button.addEventListener("click", () => show(index));
  item.append(csv, " ", sheet, " ", button);
  return item;
}

// The archive: a first sheet listing the series, then one sheet each.
function offerArchive(views, texts) {
  const series = () => views.map(({ rows, series: one }) => ({ rows, uploads: one.uploads.length, readings: one.printed, gap: one.gap, dated: one.dated }));
  const link = byId("archive-download");
  offer(link, "zurvo-archive.xlsx", sheetType, () => archiveOf(series(), texts.archive()));
  link.hidden = views.length === 0;
}

// views: each series as the page shows it, in order; shown: the index of the one the table and
// plot show; show(index) shows another; texts: { headings, dating, archive } giving the
// sheets' texts in the language of the moment of a click.
export function showMerge(t, merge, views, shown, show, texts) {
  const m = t.merge;
  const area = byId("merged");
  area.hidden = false;
  setText(byId("merged-heading"), m.heading);
  if (merge.kind !== "merged") {
    area.dataset.merge = "refused";
    setText(byId("merged-message"), refusalText(t, merge));
    return;
  }
  Object.assign(area.dataset, { merge: "done", series: String(views.length), gap: String(merge.gap), dated: String(merge.dated) });
  fillList(byId("merged-copies"), merge.copies.map((copy) => m.copy(copy.name, copy.sameAs)));
  fillList(byId("merged-empty"), merge.empty.map((name) => m.empty(name)));
  const list = byId("series");
  list.replaceChildren(...views.map((view, index) => seriesItem(t, view, index, shown, show, texts)));
  // One series is the merge itself, told as such; several are each their own item.
  list.hidden = views.length < 2;
  offerArchive(views, texts);
  if (views.length !== 1) {
    if (views.length === 0) return;
    setText(byId("merged-summary"), m.severalSeries(views.length, merge.series.reduce((sum, one) => sum + one.uploads.length, 0)));
    setText(byId("merged-gap"), gapWhy(t, merge).join(t.sentenceGap));
    return;
  }
  const [{ series }] = views;
  setText(byId("merged-summary"), m.summary(series.printed, series.uploads.length));
  setText(byId("merged-gap"), [...gapCount(t, series), ...gapWhy(t, merge)].join(t.sentenceGap));
  fillList(byId("merged-conflicts"), conflictLines(t, series.conflicts));
  setText(byId("merged-conflict-why"), series.conflicts.length ? m.conflictWhy : "");
}
