// The plot of level over time, as SVG drawn here from the rows' calendar times: dots, lines
// only between readings of one day (a line across a day-long gap would invent readings), a
// time axis whose ticks suit the span shown, the year where it starts and where it changes,
// and entries with no code drawn apart. Every text goes in as a text node, and nothing here
// reads the layout: the caller says how wide to draw.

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
const tickLabelRoom = 64; // the width, in plot units, one tick label needs
const tickSteps = [hour, 3 * hour, 6 * hour, 12 * hour, day, 2 * day, 7 * day, 14 * day];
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

// The times the plot spans: all of the rows, or the span chosen, ending at end. Less than a
// day still gets a day's width, around the readings.
export function timeWindow(rows, indices, span, end) {
  const times = indices.map((index) => rows[index].when);
  // Not the first and last rows: rows can step back in time.
  let first = Math.min(...times);
  let last = Math.max(...times);
  if (span !== Infinity) {
    last = end ?? last;
    first = last - span;
  } else if (last - first < day) {
    const middle = (first + last) / 2;
    first = middle - day / 2;
    last = middle + day / 2;
  }
  return { first, last };
}

function dateLabel(date, withYear) {
  const monthDay = `${date.getUTCMonth() + 1}/${date.getUTCDate()}`;
  return withYear ? `${date.getUTCFullYear()}/${monthDay}` : monthDay;
}

// Tick times: the finest step whose labels have room, each on a round time of UTC; past two
// weeks a step, the first of every month.
function tickTimes(window, unitsPerMillisecond) {
  const step = tickSteps.find((candidate) => candidate * unitsPerMillisecond >= tickLabelRoom);
  const ticks = [];
  if (step === undefined) {
    const start = new Date(window.first);
    let month = Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 1);
    for (; month <= window.last; month = Date.UTC(new Date(month).getUTCFullYear(), new Date(month).getUTCMonth() + 1, 1))
      ticks.push(month);
    return ticks;
  }
  for (let at = Math.ceil(window.first / step) * step; at <= window.last; at += step) ticks.push(at);
  return ticks;
}

// A tick at midnight is named by its date, with the year on the first date and wherever the
// year changes; one within a day by its hour.
function drawTimeAxis(svg, window, at, box, t) {
  const axis = svgElement("g", { class: "axis time" }, svg);
  svgElement("line", { x1: box.left, x2: box.right, y1: box.bottom, y2: box.bottom }, axis);
  const unitsPerMillisecond = (box.right - box.left) / (window.last - window.first);
  let lastYear = null;
  for (const tick of tickTimes(window, unitsPerMillisecond)) {
    const x = at(tick);
    svgElement("line", { x1: x, x2: x, y1: box.bottom, y2: box.bottom + 5 }, axis);
    const date = new Date(tick);
    let label = `${date.getUTCHours()}:00`;
    if (tick % day === 0) {
      label = dateLabel(date, date.getUTCFullYear() !== lastYear);
      lastYear = date.getUTCFullYear();
    }
    svgText(axis, { x, y: box.bottom + 18, "text-anchor": "middle" }, label);
  }
  svgText(axis, { x: (box.left + box.right) / 2, y: plotHeight - 8, "text-anchor": "middle", class: "title" }, t.axisTime);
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

// The first of the newest reading's month, marked with its name above the plot, where no
// point can cover it.
function drawMonthStart(svg, window, at, newest, box, t) {
  const date = new Date(newest);
  const monthStart = Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), 1);
  if (monthStart < window.first || monthStart > window.last) return;
  const x = at(monthStart);
  const mark = svgElement("g", { class: "month-start" }, svg);
  svgElement("line", { x1: x, x2: x, y1: box.top - 6, y2: box.bottom }, mark);
  const anchor = x > (box.left + box.right) / 2 ? "end" : "start";
  svgText(mark, { x, y: box.top - 10, "text-anchor": anchor }, t.monthStart(date.getUTCMonth() + 1));
}

const printedDate = (row) => row.time.split(" ")[0];

// Lines join a coded reading to the coded one before it only when both are of one day.
function tracePath(rows, shownIndices, place) {
  let path = "";
  let previous = null;
  for (const index of shownIndices) {
    const row = rows[index];
    if (!row.code) continue;
    const { x, y } = place(index);
    const sameDay = previous !== null && printedDate(rows[previous]) === printedDate(row);
    path += `${sameDay ? "L" : "M"}${x} ${y}`;
    previous = index;
  }
  return path;
}

// Draws the rows into svg (emptied first), width units wide. view: { span, end }. Returns the
// place of each row drawn, by row index, the rows off the calendar, the window and the cursor.
export function drawPlot(svg, rows, t, width, view) {
  width = Math.max(narrowestPlot, Math.round(width));
  svg.replaceChildren();
  svg.setAttribute("viewBox", `0 0 ${width} ${plotHeight}`);
  const box = { left: margin.left, right: width - margin.right, top: margin.top, bottom: plotHeight - margin.bottom };
  const indices = plottable(rows);
  const result = { points: new Map(), leftOut: rows.length - indices.length, width, window: null, cursor: null };
  if (indices.length === 0) return result;
  const window = timeWindow(rows, indices, view.span, view.end);
  result.window = window;
  const at = (when) => box.left + sideRoom + ((when - window.first) / (window.last - window.first)) * (box.right - box.left - 2 * sideRoom);
  const levels = levelScale(rows, indices);
  const y = (level) => box.bottom - floorRoom - (level / levels.top) * (box.bottom - floorRoom - box.top);
  drawLevelAxis(svg, levels, y, box, t);
  drawTimeAxis(svg, window, at, box, t);
  drawMonthStart(svg, window, at, Math.max(...indices.map((index) => rows[index].when)), box, t);
  const shown = indices.filter((index) => rows[index].when >= window.first && rows[index].when <= window.last);
  const place = (index) => ({ x: at(rows[index].when), y: y(rows[index].level) });
  const trace = tracePath(rows, shown, place);
  if (trace) svgElement("path", { class: "trace", d: trace }, svg);
  for (const index of shown) {
    const { x, y: top } = place(index);
    // No code: a hollow diamond, apart from the readings that have one.
    if (rows[index].code) svgElement("circle", { cx: x, cy: top, r: 3, class: "point", "data-row": index }, svg);
    else svgElement("path", { d: `M${x} ${top - 5}l5 5l-5 5l-5 -5z`, class: "point no-code", "data-row": index }, svg);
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
