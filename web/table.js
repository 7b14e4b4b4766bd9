// The table of rows: one line a reading, as printed, and one line for each gap of a merged
// series, between the readings around it. A line takes focus by the arrow keys, one stop for
// the whole table. A long table leaves the lines out of sight unlaid (the style's
// content-visibility), every line still in the page for search, print and screen readers.
import { setText } from "./nodes.js";

// More lines than the table's box shows at once: laying out only those in sight then pays, for
// one log's ring as for a year's series.
const longTable = 100;

// The table's lines by reading, kept with the table they were made for.
let lines = [];

function cell(line, text, attributes = {}) {
  const td = document.createElement("td");
  for (const [key, value] of Object.entries(attributes)) td.setAttribute(key, value);
  td.appendChild(document.createTextNode(text));
  line.appendChild(td);
  return td;
}

// gaps: [{ after: the reading's index, readings }]; t: the page's texts, its gapRow(readings)
// telling one. Rows dated from the readings either side ({ dated: true }) are marked, in a
// fourth column that the table has only when some row is dated.
export function fillTable(table, rows, gaps, t) {
  const fragment = document.createDocumentFragment();
  const gapAfter = new Map(gaps.map((gap) => [gap.after, gap.readings]));
  const long = rows.length > longTable;
  const dating = rows.some((row) => row.dated);
  lines = rows.map((row, index) => {
    const line = document.createElement("tr");
    line.tabIndex = index === 0 ? 0 : -1;
    line.dataset.index = String(index);
    if (row.when === null) line.classList.add("off-calendar");
    if (row.dated) line.classList.add("dated");
    const texts = [row.time, row.code, String(row.level)];
    for (const text of texts) cell(line, text);
    if (dating) cell(line, row.dated ? t.datingMark : "", { class: "dating" });
    // A line out of sight is not laid out, and its cells are then hidden from screen readers:
    // the line itself names them.
    if (long) line.setAttribute("aria-label", [...texts, row.dated ? t.datingMark : ""].filter(Boolean).join(", "));
    fragment.appendChild(line);
    if (gapAfter.has(index)) {
      const gap = document.createElement("tr");
      gap.className = "gap";
      gap.dataset.readings = String(gapAfter.get(index));
      cell(gap, "", { colspan: String(dating ? 4 : 3) });
      fragment.appendChild(gap);
    }
    return line;
  });
  table.classList.toggle("long", long);
  table.classList.toggle("dating", dating);
  table.querySelector("#dating-column").hidden = !dating;
  table.tBodies[0].replaceChildren(fragment);
  tellMarks(table, t);
}

// The gaps' lines and the dated rows' marks in the page's language.
export function tellMarks(table, t) {
  const body = table.tBodies[0];
  for (const gap of body.querySelectorAll("tr.gap")) setText(gap.cells[0], t.gapRow(Number(gap.dataset.readings)));
  for (const mark of body.querySelectorAll("td.dating")) if (mark.textContent) setText(mark, t.datingMark);
  if (!table.classList.contains("long")) return;
  for (const line of body.querySelectorAll("tr.dated")) line.setAttribute("aria-label", [...line.cells].slice(0, 3).map((td) => td.textContent).filter(Boolean).concat(t.datingMark).join(", "));
}

export function emptyTable(table) {
  lines = [];
  table.classList.remove("dating");
  table.querySelector("#dating-column").hidden = true;
  table.tBodies[0].replaceChildren();
}

// Marks the line of one reading (-1: none) as chosen, and the one chosen before as not.
export function markSelected(before, index) {
  const old = lines[before];
  if (old) {
    old.classList.remove("selected");
    old.removeAttribute("aria-selected");
    old.tabIndex = -1;
  }
  const line = lines[index];
  if (!line) return;
  line.classList.add("selected");
  line.setAttribute("aria-selected", "true");
  line.tabIndex = 0;
}

// Scrolls the table's own box, never the page, so that the line is in sight: the plot the
// user is working in stays where it is.
export function revealRow(index) {
  const line = lines[index];
  if (!line) return;
  scrollToLine(line);
  // The lines come into sight laid out at their own height, not the one guessed for them while
  // out of sight, so the place is checked again once they are.
  requestAnimationFrame(() => scrollToLine(line));
}

function scrollToLine(line) {
  const box = line.closest(".table-scroll");
  // Gone with the table it was in, by the time a frame came.
  if (!box) return;
  const shown = box.getBoundingClientRect();
  const place = line.getBoundingClientRect();
  const top = shown.top + (line.closest("table").tHead?.offsetHeight ?? 0);
  if (place.top < top) box.scrollTop -= top - place.top;
  else if (place.bottom > shown.bottom) box.scrollTop += place.bottom - shown.bottom;
}

const indexOf = (line) => (line && line.dataset.index !== undefined ? Number(line.dataset.index) : -1);
const lineOf = (target) => target.closest?.("tr[data-index]");

// A reading is chosen by a click or by Enter (choose(index)); the arrow keys move between
// the readings' lines.
export function listenToTable(table, choose) {
  const body = table.tBodies[0];
  body.addEventListener("click", (event) => {
    const index = indexOf(lineOf(event.target));
    if (index >= 0) choose(index);
  });
  body.addEventListener("keydown", (event) => {
    const line = lineOf(event.target);
    if (!line) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (event.key === "Enter") choose(indexOf(line));
    else if (step) {
      const next = lines[indexOf(line) + step];
      if (next) {
        line.tabIndex = -1;
        next.tabIndex = 0;
        next.focus();
      }
    } else return;
    event.preventDefault();
  });
}
