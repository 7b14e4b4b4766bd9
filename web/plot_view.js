// The plot as the user works it: drawn for the span shown, the gaps of a merged series as
// bands, the cursor on the chosen reading, and the reading under the pointer or the arrow
// keys' next one.
import { drawPlot, nearestPoint, plotHeight, plottable, spans } from "./plot.js";

const svgNamespace = "http://www.w3.org/2000/svg";

// The time axis as the drawn points place it (the plot's axis is linear): x of a time, or null
// when fewer than two points of distinct times are drawn.
function axisOf(rows, points) {
  let first = null;
  let last = null;
  for (const index of points.keys()) {
    if (first === null || rows[index].when < rows[first].when) first = index;
    if (last === null || rows[index].when > rows[last].when) last = index;
  }
  if (first === null || rows[first].when === rows[last].when) return null;
  const [a, b] = [points.get(first).x, points.get(last).x];
  const [from, to] = [rows[first].when, rows[last].when];
  return (when) => a + ((when - from) / (to - from)) * (b - a);
}

// A band from the reading before each gap to the reading after it, behind the points.
function drawGaps(svg, rows, plotted, gaps) {
  const x = axisOf(rows, plotted.points);
  if (!x || !plotted.window) return;
  const behind = svg.querySelector(".trace, .point");
  // Between the time axis and the top level, as the axes drawn stand.
  const levels = [...svg.querySelectorAll(".axis.level line")].map((line) => Number(line.getAttribute("y1")));
  const bottom = Number(svg.querySelector(".axis.time line")?.getAttribute("y1") ?? plotHeight);
  const top = levels.length ? Math.min(...levels) : 0;
  for (const gap of gaps) {
    const [before, after] = [rows[gap.after], rows[gap.after + 1]];
    if (!before || !after || before.when === null || after.when === null) continue;
    const from = Math.max(before.when, plotted.window.first);
    const to = Math.min(after.when, plotted.window.last);
    if (from >= to) continue;
    const band = document.createElementNS(svgNamespace, "rect");
    const attributes = { class: "gap", x: x(from), y: top, width: x(to) - x(from), height: bottom - top, "data-gap": gap.after };
    for (const [key, value] of Object.entries(attributes)) band.setAttribute(key, String(value));
    svg.insertBefore(band, behind);
  }
}

// Draws the rows for the view ({ span, end }); returns what drawPlot tells of the drawing.
export function drawSeries(svg, rows, gaps, t, width, view) {
  const plotted = drawPlot(svg, rows, t, width, { ...view, gaps });
  // A plot that draws the gaps itself tells their bands.
  if (!plotted.bands) drawGaps(svg, rows, plotted, gaps);
  svg.setAttribute("aria-label", t.plotLabel(plotted.points.size));
  return plotted;
}

export function placeCursor(plotted, index) {
  if (!plotted.cursor) return;
  const point = plotted.points.get(index);
  if (!point) {
    plotted.cursor.setAttribute("visibility", "hidden");
    return;
  }
  plotted.cursor.setAttribute("cx", String(point.x));
  plotted.cursor.setAttribute("cy", String(point.y));
  plotted.cursor.setAttribute("visibility", "visible");
}

// The reading drawn nearest to a place on the screen, or -1.
export function readingAt(svg, plotted, clientX, clientY) {
  if (plotted.points.size === 0) return -1;
  const box = svg.getBoundingClientRect();
  const x = ((clientX - box.left) / box.width) * plotted.width;
  const y = ((clientY - box.top) / box.height) * plotHeight;
  return nearestPoint(plotted.points, x, y);
}

// The arrow keys step through the readings that have a point, in the rows' order; Home and End
// go to the ends. The reading a key leads to, or null for a key of no such meaning.
const keySteps = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
export function readingByKey(rows, selected, key) {
  const order = plottable(rows);
  if (order.length === 0) return null;
  const at = order.indexOf(selected);
  if (key in keySteps) return order[Math.min(order.length - 1, Math.max(0, at < 0 ? 0 : at + keySteps[key]))];
  if (key === "Home") return order[0];
  if (key === "End") return order.at(-1);
  return null;
}

// The view moved to take in a reading chosen outside the span shown; the view itself when it
// is in the span already, or has no time.
export function viewTaking(view, window, row) {
  if (!window || row.when === null) return view;
  if (row.when >= window.first && row.when <= window.last) return view;
  return { ...view, end: row.when + Math.min(view.span, spans.day) / 2 };
}

// The calendar times the rows span, or null when none has one.
function timesOf(rows) {
  const times = rows.filter((row) => row.when !== null).map((row) => row.when);
  return times.length ? { first: Math.min(...times), last: Math.max(...times) } : null;
}

// The view a span earlier (direction -1) or later (1) than the window shown; the view itself
// for the whole series, or where the step would leave every reading behind.
export function steppedView(view, window, rows, direction) {
  const times = timesOf(rows);
  if (view.span === Infinity || !window || !times) return view;
  const end = window.last + direction * view.span;
  if (direction < 0 ? window.first <= times.first : window.last >= times.last) return view;
  return { ...view, end };
}
