// The page itself: the language, the choice or drop of a file, one run of the module for it,
// and the result shown as text nodes only, so that nothing of a file's bytes becomes markup.
import { drawPlot, nearestPoint, plotHeight } from "./plot.js";
import { readRows } from "./rows.js";
import { logReadLimit, runZurvodat } from "./run.js";
import { texts } from "./texts.js";

const moduleBytes = Uint8Array.from(atob(document.getElementById("module").textContent.trim()), (c) => c.charCodeAt(0));
const converter = new WebAssembly.Module(moduleBytes);
const byId = (id) => document.getElementById(id);
const csvType = "text/csv";

let language = preferredLanguage();
// What the page shows, kept so that a change of language can show it again.
let shown = { kind: "waiting" };
let plotted = null;
let selected = -1;

// Japanese unless the browser prefers English to it.
function preferredLanguage() {
  for (const tag of navigator.languages || [navigator.language || ""]) {
    const base = tag.toLowerCase().split("-")[0];
    if (base === "ja" || base === "en") return base;
  }
  return "ja";
}

function setText(element, text) {
  element.replaceChildren(document.createTextNode(text));
}

function fillList(list, lines) {
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement("li");
    item.appendChild(document.createTextNode(line));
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
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function fillTable(rows) {
  const body = byId("rows").tBodies[0];
  body.replaceChildren(...rows.map((row) => {
    const line = document.createElement("tr");
    for (const cell of [row.time, row.code, String(row.level)]) {
      const td = document.createElement("td");
      td.appendChild(document.createTextNode(cell));
      line.appendChild(td);
    }
    return line;
  }));
}

function selectPoint(index) {
  if (!plotted || index < 0 || index >= plotted.points.length) return;
  const t = texts[language];
  const body = byId("rows").tBodies[0];
  if (selected >= 0 && body.rows[selected]) body.rows[selected].classList.remove("selected");
  selected = index;
  body.rows[index].classList.add("selected");
  const point = plotted.points[index];
  plotted.cursor.setAttribute("cx", String(point.x));
  plotted.cursor.setAttribute("cy", String(point.y));
  plotted.cursor.setAttribute("visibility", "visible");
  setText(byId("point"), t.point(shown.rows[index]));
}

function showDone(t) {
  const rows = shown.rows;
  setText(byId("summary"), t.summary(shown.name, rows.length));
  setText(byId("range"), rows.length ? t.range(rows[0].time, rows[rows.length - 1].time) : t.noRows);
  byId("download-area").hidden = false;
  byId("plot-area").hidden = rows.length === 0;
  byId("table-area").hidden = rows.length === 0;
  const svg = byId("plot");
  if (rows.length) {
    plotted = drawPlot(svg, rows, t);
    svg.setAttribute("aria-label", t.plotLabel(rows.length));
    if (selected >= 0) selectPoint(selected);
    else setText(byId("point"), t.plotHint);
  }
}

function showRefused(t) {
  setText(byId("summary"), t.refused(shown.name));
  const reason = shown.message.replace(/^[^:]*: /, "");
  setText(byId("explanation"), t.explain[reason] || t.explain.other);
}

function showResult() {
  const t = texts[language];
  for (const id of ["summary", "range", "message", "explanation", "point"]) setText(byId(id), "");
  for (const id of ["download-area", "plot-area", "table-area"]) byId(id).hidden = true;
  plotted = null;
  if (shown.kind === "waiting") setText(byId("summary"), t.waiting);
  if (shown.kind === "working") setText(byId("summary"), t.working(shown.name));
  if (shown.kind === "done") showDone(t);
  if (shown.kind === "failed") {
    setText(byId("message"), shown.message);
    showRefused(t);
  }
}

// The state goes last, once everything it stands for is on the page.
function show(result) {
  shown = result;
  showResult();
  document.documentElement.dataset.state = result.kind;
}

function showRefusal(name, message) {
  byId("download").removeAttribute("href");
  fillTable([]);
  show({ kind: "failed", name, message });
}

async function convert(file) {
  selected = -1;
  show({ kind: "working", name: file.name });
  let bytes;
  try {
    bytes = new Uint8Array(await file.slice(0, logReadLimit).arrayBuffer());
  } catch (error) {
    // The page reads the file on the program's behalf, so a failed read is told as the program
    // tells one: the file's name as it knows it, and the reason.
    showRefusal(file.name, `zurvo.dat: ${error.message}`);
    return;
  }
  const run = runZurvodat(converter, ["zurvodat", "-c"], { bytes, size: file.size });
  if (run.status !== 0) {
    // The program's own message, without its line end, if it has one.
    showRefusal(file.name, new TextDecoder().decode(run.err).replace(/\r\n$/, ""));
    return;
  }
  const rows = readRows(run.out);
  byId("download").href = `data:${csvType};base64,${base64Of(run.out)}`;
  fillTable(rows);
  show({ kind: "done", name: file.name, rows });
}

function whenChosen(files) {
  if (files && files.length) convert(files[0]);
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
  whenChosen(event.dataTransfer && event.dataTransfer.files);
});
for (const button of document.querySelectorAll("[data-language]"))
  button.addEventListener("click", () => {
    language = button.dataset.language;
    showLanguage();
  });

const plotElement = byId("plot");
function pickAt(event) {
  if (!plotted) return;
  const box = plotElement.getBoundingClientRect();
  const x = ((event.clientX - box.left) / box.width) * plotted.width;
  const y = ((event.clientY - box.top) / box.height) * plotHeight;
  selectPoint(nearestPoint(plotted.points, x, y));
}
plotElement.addEventListener("pointermove", pickAt);
plotElement.addEventListener("pointerdown", pickAt);
const keySteps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
plotElement.addEventListener("keydown", (event) => {
  if (!plotted) return;
  const last = plotted.points.length - 1;
  let next = null;
  if (event.key in keySteps) next = Math.min(last, Math.max(0, (selected < 0 ? 0 : selected + keySteps[event.key])));
  if (event.key === "Home") next = 0;
  if (event.key === "End") next = last;
  if (next === null) return;
  event.preventDefault();
  selectPoint(next);
});

// A plot drawn for another width is drawn again, once the resizing has settled.
let resizing = 0;
window.addEventListener("resize", () => {
  clearTimeout(resizing);
  resizing = setTimeout(() => { if (plotted) showResult(); }, 150);
});

showLanguage();
document.documentElement.dataset.state = "ready";
