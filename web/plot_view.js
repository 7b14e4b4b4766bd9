// The plot as the user works it: drawn for the span shown, the gaps of a merged series as
// bands, the cursor on the chosen reading, and the reading under the pointer or the arrow
// keys' next one.
import { dayStart, drawPlot, nearestPoint, plotHeight, plottable, spans, spanWindow, timesOf } from "./plot.js";


// A day's or a week's window that ends with the day of when, but never starts before the day
// of the first reading nor ends after the day of the newest: short series start from their
// readings, and a span opens on, or steps to, whole days of readings.
function windowEndingWith(times, span, when) {
  const origin = dayStart(Math.min(...times));
  const end = Math.min(dayStart(Math.max(...times)) + spans.day, dayStart(when) + spans.day);
  const first = Math.max(origin, end - span);
  return { first, last: first + span };
}

// The window a view shows: its own, or the one that holds the newest readings.
function windowOf(rows, view) {
  if (view.window) return view.window;
  const times = timesOf(rows);
  if (view.span === Infinity || times.length === 0) return spanWindow(rows, view.span) ?? undefined;
  return windowEndingWith(times, view.span, Math.max(...times));
}

// Draws the rows for the view ({ span, window }); a view without a window opens on the one
// that holds the newest readings. Returns what drawPlot tells of the drawing.
export function drawSeries(svg, rows, gaps, t, width, view) {
  const window = windowOf(rows, view);
  const plotted = drawPlot(svg, rows, t, width, { ...view, window, gaps });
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
export function viewTaking(view, window, rows, index) {
  const row = rows[index];
  if (!window || row.when === null || view.span === Infinity) return view;
  if (row.when >= window.first && row.when < window.last) return view;
  return { ...view, window: windowEndingWith(timesOf(rows), view.span, row.when) };
}

// The view a span earlier (direction -1) or later (1) than the window shown, passing over days
// without readings; the view itself for the whole series, or where no reading lies beyond.
export function steppedView(view, window, rows, direction) {
  if (!window || view.span === Infinity) return view;
  const times = timesOf(rows);
  const beyond = times.filter((when) => (direction < 0 ? when < window.first : when >= window.last));
  if (beyond.length === 0) return view;
  if (direction < 0) return { ...view, window: windowEndingWith(times, view.span, Math.max(...beyond)) };
  const start = dayStart(Math.min(...beyond));
  return { ...view, window: windowEndingWith(times, view.span, start + view.span - spans.day) };
}
