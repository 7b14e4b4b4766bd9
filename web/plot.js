// The plot of level over time, as SVG drawn here from the rows' calendar times: dots, lines
// only between readings of one day (a line across a day-long gap would invent readings), a
// time axis whose ticks suit the span shown (hours with their date wherever it changes, days,
// weeks, months), the year where it starts and where it changes, every month's first day
// marked, and entries with no code drawn apart. A day or a week is a window of the span's,
// laid end to end from the readings' first day, and stepped through from one that holds
// readings to the next. Every text goes in as a text node, and nothing here reads the layout:
// the caller says how wide to draw.

const svgNamespace = "http://www.w3.org/2000/svg";
export const plotHeight = 300;
export const narrowestPlot = 300;
const margin = { left: 58, right: 14, top: 30, bottom: 58 };
// Room kept between the lowest level and the time axis, and between the earliest and latest
// times and the plot's sides, so that no point sits on a tick label.
const floorRoom = 8;
const sideRoom = 10;
const hour = 60 * 60 * 1000;
const day = 24 * hour;
export const spans = { day, week: 7 * day, all: Infinity };
// The width, in plot units, that one tick's label needs (a date with its year), and the height
// of one of its lines; the width a month's name needs.
const tickLabelRoom = 72;
const tickLineHeight = 14;
const monthLabelRoom = 64;
// The steps of the time axis, finest first, each with the least time between two of its ticks:
// hours, days and weeks (every), then months.
const shortestMonth = 28 * day;
const tickSteps = [
  ...[hour, 3 * hour, 6 * hour, 12 * hour, day, 2 * day, 7 * day, 14 * day].map((every) => ({
    every,
    least: every,
    hourly: every < day,
  })),
  ...[1, 2, 3, 6, 12].map((months) => ({ months, least: months * shortestMonth, hourly: false })),
];
// A gap's band: at least this wide, however short the gap, and its colours until the page's own.
const leastBandWidth = 3;
const gapColours = { fill: "#808080", "fill-opacity": "0.2" };
const levelSteps = [10, 20, 25, 50, 100];
const mostLevelLabels = 6;
const lowestLevelTop = 100;

function svgElement(name, attributes, parent) {
  const element = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (parent) parent.appendChild(element);
  return element;
}

function svgText(parent, attributes, content) {
  const text = svgElement("text", attributes, parent);
  text.appendChild(document.createTextNode(content));
  return text;
}

// The indices of the rows that can stand on a time axis.
export function plottable(rows) {
  const indices = [];
  rows.forEach((row, index) => {
    if (row.when !== null) indices.push(index);
  });
  return indices;
}

// The midnight (UTC, as every row's time is read) that begins the day of a time.
export const dayStart = (when) => Math.floor(when / day) * day;

// The times of the rows that have one, in the rows' order.
export const timesOf = (rows, indices = plottable(rows)) => indices.map((index) => rows[index].when);

// The whole of the rows' times. Less than a day still gets a day's width, around the readings.
function wholeWindow(times) {
  // Not the first and last rows: rows can step back in time.
  const first = Math.min(...times);
  const last = Math.max(...times);
  if (last - first >= day) return { first, last };
  const middle = (first + last) / 2;
  return { first: middle - day / 2, last: middle + day / 2 };
}

// The span's windows lie end to end from the midnight that begins the earliest reading's day,
// so that the first holds the first readings and stepping never leaves a window empty at the
// start. The window of a span that holds when (the earliest reading when not given); the whole
// of the rows for the span of everything. Null when no row has a calendar time.
export function spanWindow(rows, span, when) {
  const times = timesOf(rows);
  if (times.length === 0) return null;
  if (span === Infinity) return wholeWindow(times);
  const origin = dayStart(Math.min(...times));
  const first = origin + Math.max(0, Math.floor(((when ?? origin) - origin) / span)) * span;
  return { first, last: first + span };
}

// The window of the span before (direction -1) or after (1) the one given that holds readings,
// passing over windows that hold none; null at either end, and for the span of everything.
export function stepWindow(rows, span, window, direction) {
  if (span === Infinity) return null;
  const times = timesOf(rows);
  const beyond = times.filter((when) => (direction < 0 ? when < window.first : when >= window.last));
  if (beyond.length === 0) return null;
  return spanWindow(rows, span, direction < 0 ? Math.max(...beyond) : Math.min(...beyond));
}

// The times the plot spans: all of the rows, or the span's window that starts from the
// readings, or, with end, the span that ends there.
export function timeWindow(rows, indices, span, end) {
  if (span === Infinity) return wholeWindow(timesOf(rows, indices));
  if (end === undefined) return spanWindow(rows, span);
  return { first: end - span, last: end };
}

// A date as the axis writes it, with its year where asked.
function dateLabel(when, withYear) {
  const date = new Date(when);
  const monthDay = `${date.getUTCMonth() + 1}/${date.getUTCDate()}`;
  return withYear ? `${date.getUTCFullYear()}/${monthDay}` : monthDay;
}

const yearOf = (when) => new Date(when).getUTCFullYear();

// The first of the month after the one of when; set field by field, as Date.UTC would move a
// year below 100 into the 1900s.
function nextMonthStart(when) {
  const date = new Date(when);
  date.setUTCMonth(date.getUTCMonth() + 1, 1);
  date.setUTCHours(0, 0, 0, 0);
  return date.getTime();
}

// The first of every month within the window.
export function monthStarts(window) {
  const starts = [];
  for (let at = nextMonthStart(window.first - 1); at <= window.last; at = nextMonthStart(at)) starts.push(at);
  return starts;
}

// The ticks' times for a step shorter than a day: its round hours. For a step of days or weeks:
// every step from the first midnight of the window. For a step of months: the first of every
// step-th month of the year.
function tickTimes(window, step) {
  const ticks = [];
  if (step.months) return monthStarts(window).filter((at) => new Date(at).getUTCMonth() % step.months === 0);
  const firstMidnight = dayStart(window.first - 1) + day;
  const start = step.hourly ? Math.ceil(window.first / step.every) * step.every : firstMidnight;
  for (let at = start; at <= window.last; at += step.every) ticks.push(at);
  return ticks;
}

// The time axis's ticks for a window drawn units wide: the finest step whose labels have room,
// each tick { at, time, date }. A step shorter than a day names each tick's hour (time) and,
// below it, its date wherever the date changes, the first tick's included; a longer step names
// each tick's date only. A date carries its year on the first tick that has one and wherever
// the year changes.
export function timeTicks(window, units) {
  const unitsPerMillisecond = units / (window.last - window.first);
  const roomy = (candidate) => candidate.least * unitsPerMillisecond >= tickLabelRoom;
  const step = tickSteps.find(roomy) ?? tickSteps.at(-1);
  let shownDate = null;
  let shownYear = null;
  return tickTimes(window, step).map((at) => {
    const date = dayStart(at);
    const tick = { at, time: step.hourly ? `${new Date(at).getUTCHours()}:00` : null, date: null };
    if (date !== shownDate) {
      tick.date = dateLabel(at, yearOf(at) !== shownYear);
      shownDate = date;
      shownYear = yearOf(at);
    }
    return tick;
  });
}

// Each tick's lines: its hour, and its date below where it has one.
function drawTimeAxis(svg, window, at, box, t) {
  const axis = svgElement("g", { class: "axis time" }, svg);
  svgElement("line", { x1: box.left, x2: box.right, y1: box.bottom, y2: box.bottom }, axis);
  for (const tick of timeTicks(window, at(window.last) - at(window.first))) {
    const x = at(tick.at);
    svgElement("line", { x1: x, x2: x, y1: box.bottom, y2: box.bottom + 5 }, axis);
    const lines = [tick.time, tick.date].filter((line) => line !== null);
    lines.forEach((line, index) =>
      svgText(axis, { x, y: box.bottom + 18 + index * tickLineHeight, "text-anchor": "middle" }, line),
    );
  }
  const title = { x: (box.left + box.right) / 2, y: plotHeight - 6, "text-anchor": "middle", class: "title" };
  svgText(axis, title, t.axisTime);
}

function levelScale(rows, indices) {
  const highest = Math.max(0, ...indices.map((index) => rows[index].level));
  for (const step of levelSteps) {
    const top = Math.max(lowestLevelTop, Math.ceil(highest / step) * step);
    if (top / step <= mostLevelLabels) return { top, step };
  }
  const step = levelSteps.at(-1);
  return { top: Math.ceil(highest / step) * step, step };
}

function drawLevelAxis(svg, levels, y, box, t) {
  const axis = svgElement("g", { class: "axis level" }, svg);
  for (let level = 0; level <= levels.top; level += levels.step) {
    svgElement("line", { x1: box.left, x2: box.right, y1: y(level), y2: y(level), class: "grid" }, axis);
    svgText(axis, { x: box.left - 6, y: y(level) + 4, "text-anchor": "end" }, String(level));
  }
  const middle = (box.top + box.bottom) / 2;
  svgText(axis, { x: 14, y: middle, "text-anchor": "middle", class: "title", transform: `rotate(-90 14 ${middle})` }, t.axisLevel);
}

// The first of every month in the window, each marked with its name above the plot, where no
// point can cover it; a name that would run into the one before it is left out, its line kept.
function drawMonthStarts(svg, window, at, box, t) {
  let taken = -Infinity;
  for (const start of monthStarts(window)) {
    const x = at(start);
    const mark = svgElement("g", { class: "month-start" }, svg);
    svgElement("line", { x1: x, x2: x, y1: box.top - 6, y2: box.bottom }, mark);
    const anchor = x + monthLabelRoom > box.right ? "end" : "start";
    const from = anchor === "end" ? x - monthLabelRoom : x;
    if (from < taken) continue;
    taken = from + monthLabelRoom;
    const name = t.monthStart(new Date(start).getUTCMonth() + 1);
    svgText(mark, { x, y: box.top - 10, "text-anchor": anchor }, name);
  }
}

const printedDate = (row) => row.time.split(" ")[0];

// Whether a gap lies anywhere between two rows, by index (from before to).
const gapBetween = (gapAfter, from, to) => {
  for (let index = from; index < to; ++index) if (gapAfter.has(index)) return true;
  return false;
};

// Lines join a coded reading to the coded one before it only when both are of one day and no
// gap lies between them.
function tracePath(rows, shownIndices, place, gapAfter) {
  let path = "";
  let previous = null;
  for (const index of shownIndices) {
    const row = rows[index];
    if (!row.code) continue;
    const { x, y } = place(index);
    const sameDay = previous !== null && printedDate(rows[previous]) === printedDate(row);
    const joined = sameDay && !gapBetween(gapAfter, previous, index);
    path += `${joined ? "L" : "M"}${x} ${y}`;
    previous = index;
  }
  return path;
}

// The nearest row with a calendar time from index on, stepping by step; null past the rows.
function timedRow(rows, index, step) {
  for (; index >= 0 && index < rows.length; index += step) if (rows[index].when !== null) return rows[index].when;
  return null;
}

// A gap (readings that no upload holds, after the row given) is a band from the reading before
// it to the one after, as far as the window shows, under the points. Its colours stand in
// until the page's style sheet gives its own. Returns the bands drawn, by the row before each.
function drawGaps(svg, rows, gaps, window, at, box) {
  const bands = new Map();
  for (const { after } of gaps) {
    const before = timedRow(rows, after, -1);
    const next = timedRow(rows, after + 1, 1);
    if (before === null || next === null) continue;
    const first = Math.max(Math.min(before, next), window.first);
    const last = Math.min(Math.max(before, next), window.last);
    if (first > last) continue;
    const width = Math.max(leastBandWidth, at(last) - at(first));
    const band = { x: at(first), width };
    svgElement("rect", { class: "gap", y: box.top, height: box.bottom - box.top, ...band, ...gapColours }, svg);
    bands.set(after, band);
  }
  return bands;
}

// Draws the rows into svg (emptied first), width units wide. view: { span, window } with window
// one of spanWindow's or stepWindow's, or { span, end } for the span that ends at end, or
// { span } for the span's first window; and gaps, where the rows have any: [{ after }], each
// the index of the row before a gap (as the merge gives them). Returns the place of each row
// drawn, by row index, the count of rows off the calendar (never drawn), the window, the level
// scale, the gaps' bands by the row before each, and the cursor.
export function drawPlot(svg, rows, t, width, view) {
  width = Math.max(narrowestPlot, Math.round(width));
  svg.replaceChildren();
  svg.setAttribute("viewBox", `0 0 ${width} ${plotHeight}`);
  const box = { left: margin.left, right: width - margin.right, top: margin.top, bottom: plotHeight - margin.bottom };
  const indices = plottable(rows);
  const leftOut = rows.length - indices.length;
  const result = { points: new Map(), leftOut, width, box, window: null, levels: null, bands: new Map(), cursor: null };
  if (indices.length === 0) return result;
  const window = view.window ?? timeWindow(rows, indices, view.span, view.end);
  result.window = window;
  const at = (when) => box.left + sideRoom + ((when - window.first) / (window.last - window.first)) * (box.right - box.left - 2 * sideRoom);
  const levels = levelScale(rows, indices);
  result.levels = levels;
  const y = (level) => box.bottom - floorRoom - (level / levels.top) * (box.bottom - floorRoom - box.top);
  drawLevelAxis(svg, levels, y, box, t);
  drawTimeAxis(svg, window, at, box, t);
  drawMonthStarts(svg, window, at, box, t);
  const gaps = view.gaps ?? [];
  result.bands = drawGaps(svg, rows, gaps, window, at, box);
  // A span's window ends where the next begins, which holds a reading at that moment.
  const inWindow = (when) =>
    when >= window.first && (when < window.last || (view.span === Infinity && when === window.last));
  const shown = indices.filter((index) => inWindow(rows[index].when));
  const place = (index) => ({ x: at(rows[index].when), y: y(rows[index].level) });
  const trace = tracePath(rows, shown, place, new Set(gaps.map((gap) => gap.after)));
  if (trace) svgElement("path", { class: "trace", d: trace }, svg);
  for (const index of shown) {
    const { x, y: top } = place(index);
    // No code: a hollow diamond, apart from the readings that have one; a reading dated from
    // the readings either side drawn hollow and broken, apart from the printed ones.
    const dated = rows[index].dated ? " dated" : "";
    if (rows[index].code) svgElement("circle", { cx: x, cy: top, r: 3, class: `point${dated}`, "data-row": index }, svg);
    else svgElement("path", { d: `M${x} ${top - 5}l5 5l-5 5l-5 -5z`, class: `point no-code${dated}`, "data-row": index }, svg);
    result.points.set(index, { x, y: top });
  }
  result.cursor = svgElement("circle", { r: 7, class: "cursor", visibility: "hidden" }, svg);
  return result;
}

// The drawn point nearest to a place in the plot's own units, along the time axis first.
export function nearestPoint(points, x, y) {
  let best = -1;
  let bestDistance = Infinity;
  for (const [index, point] of points) {
    const distance = (point.x - x) ** 2 + ((point.y - y) / 4) ** 2;
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}
