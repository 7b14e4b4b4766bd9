// The plot of level over time, as SVG drawn here: a real time axis with a tick at every
// midnight, the start of the newest reading's month marked, and entries with no code drawn
// apart from the others. Every text goes in as a text node.
const svgNamespace = "http://www.w3.org/2000/svg";
// The plot is drawn at the width it is shown at, so that its text keeps its size on a phone.
export const plotHeight = 280;
const narrowestPlot = 300;
const plotMargin = { left: 44, right: 16, top: 16, bottom: 44 };
const dayMilliseconds = 24 * 60 * 60 * 1000;
const levelStep = 20;
const lowestLevelTop = 100;
const tickLabelRoom = 44; // the width, in plot units, one day label needs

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

// Rows carry their time as milliseconds of UTC: the log has no time zone, and UTC has no
// daylight-saving hour to skip or repeat.
function timeScale(rows, left, right) {
  // Not the first and last rows: after a change of the device's date, rows go back in time.
  let first = Math.min(...rows.map((row) => row.when));
  let last = Math.max(...rows.map((row) => row.when));
  if (last - first < dayMilliseconds) {
    // Less than a day of readings still gets a day's width, around them.
    const middle = (first + last) / 2;
    first = middle - dayMilliseconds / 2;
    last = middle + dayMilliseconds / 2;
  }
  const span = last - first;
  const at = (when) => left + ((when - first) / span) * (right - left);
  return { first, last, at };
}

function drawTimeAxis(svg, scale, newest, t, bottom, top) {
  const axis = svgElement("g", { class: "axis time" }, svg);
  const firstMidnight = Math.ceil(scale.first / dayMilliseconds) * dayMilliseconds;
  const days = Math.floor((scale.last - firstMidnight) / dayMilliseconds) + 1;
  const width = scale.at(scale.first + dayMilliseconds) - scale.at(scale.first);
  const labelEvery = Math.max(1, Math.ceil(tickLabelRoom / width));
  for (let day = 0; day < days; ++day) {
    const midnight = firstMidnight + day * dayMilliseconds;
    const x = scale.at(midnight);
    svgElement("line", { x1: x, x2: x, y1: bottom, y2: bottom + 5 }, axis);
    const date = new Date(midnight);
    if (date.getUTCDate() % labelEvery === 0 || labelEvery === 1)
      svgText(axis, { x, y: bottom + 18, "text-anchor": "middle" }, `${date.getUTCMonth() + 1}/${date.getUTCDate()}`);
  }
  const monthStart = Date.UTC(newest.getUTCFullYear(), newest.getUTCMonth(), 1);
  if (monthStart >= scale.first && monthStart <= scale.last) {
    const x = scale.at(monthStart);
    const mark = svgElement("g", { class: "month-start" }, svg);
    svgElement("line", { x1: x, x2: x, y1: top, y2: bottom }, mark);
    svgText(mark, { x: x + 4, y: top + 10 }, t.monthStart(newest.getUTCMonth() + 1));
  }
}

function drawLevelAxis(svg, levelTop, left, right, y) {
  const axis = svgElement("g", { class: "axis level" }, svg);
  for (let level = 0; level <= levelTop; level += levelStep) {
    svgElement("line", { x1: left, x2: right, y1: y(level), y2: y(level), class: "grid" }, axis);
    svgText(axis, { x: left - 6, y: y(level) + 4, "text-anchor": "end" }, String(level));
  }
}

// The two kinds of point, each before its name, one after the other as their names' widths
// allow.
function drawLegend(svg, left, baseline, t) {
  const legend = svgElement("g", { class: "legend" }, svg);
  let x = left + 6;
  for (const [kind, name] of [["point", t.legendCode], ["point no-code", t.legendNoCode]]) {
    if (kind === "point") svgElement("circle", { cx: x, cy: baseline - 4, r: 3, class: kind }, legend);
    else svgElement("path", { d: `M${x} ${baseline - 9}l5 5l-5 5l-5 -5z`, class: kind }, legend);
    const label = svgText(legend, { x: x + 9, y: baseline }, name);
    x += 9 + label.getComputedTextLength() + 20;
  }
}

// Draws the rows into svg (emptied first), as wide as it is shown; returns each row's point, in
// the rows' order, and the plot's width.
export function drawPlot(svg, rows, t) {
  const width = Math.max(narrowestPlot, Math.round(svg.getBoundingClientRect().width));
  svg.replaceChildren();
  svg.setAttribute("viewBox", `0 0 ${width} ${plotHeight}`);
  const left = plotMargin.left;
  const right = width - plotMargin.right;
  const top = plotMargin.top;
  const bottom = plotHeight - plotMargin.bottom;
  const highest = Math.max(...rows.map((row) => row.level));
  const levelTop = Math.max(lowestLevelTop, Math.ceil(highest / levelStep) * levelStep);
  const y = (level) => bottom - (level / levelTop) * (bottom - top);
  const scale = timeScale(rows, left, right);
  drawLevelAxis(svg, levelTop, left, right, y);
  drawTimeAxis(svg, scale, new Date(rows[rows.length - 1].when), t, bottom, top);
  const coded = rows.filter((row) => row.code);
  if (coded.length > 1)
    svgElement("polyline", { class: "trace", points: coded.map((row) => `${scale.at(row.when)},${y(row.level)}`).join(" ") }, svg);
  const points = rows.map((row) => {
    const x = scale.at(row.when);
    const at = { x, y: y(row.level) };
    // No code: a hollow diamond on the floor, apart from the readings that have one.
    at.mark = row.code
      ? svgElement("circle", { cx: x, cy: at.y, r: 3, class: "point" }, svg)
      : svgElement("path", { d: `M${x} ${at.y - 5}l5 5l-5 5l-5 -5z`, class: "point no-code" }, svg);
    return at;
  });
  drawLegend(svg, left, plotHeight - 8, t);
  const cursor = svgElement("circle", { r: 7, class: "cursor", visibility: "hidden" }, svg);
  return { points, cursor, width };
}

// The point nearest to a place in the plot's own units, along the time axis first.
export function nearestPoint(points, x, y) {
  let best = 0;
  let bestDistance = Infinity;
  points.forEach((point, index) => {
    const distance = (point.x - x) ** 2 + ((point.y - y) / 4) ** 2;
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}
