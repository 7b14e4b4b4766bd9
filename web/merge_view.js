// The view of several files: each file's own line (its name, its readings, their dates and
// downloads, or why it was not converted), and the merge of them, or why there is none.
import { offerRows } from "./downloads.js";
import { byId, fillList, paragraph, setText, unbroken } from "./nodes.js";

// What the program said of a file it refused, and what to do about it.
export function explanation(t, message) {
  return t.explain[message.replace(/^[^:]*: /, "")] || t.explain.other;
}

function link(text) {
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

export function showMerge(t, merge) {
  const m = t.merge;
  const area = byId("merged");
  area.hidden = false;
  setText(byId("merged-heading"), m.heading);
  if (merge.kind !== "merged") {
    area.dataset.merge = "refused";
    setText(byId("merged-message"), refusalText(t, merge));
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
