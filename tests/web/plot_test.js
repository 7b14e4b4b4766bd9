// The plot's windows, its stepping, its time axis, and what it draws, on an SVG built by a small
// stand-in for the browser's document: which rows get a point and where, which lines join them,
// which ticks and month starts are named.
//   node --test plot_test.js
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  drawPlot,
  monthStarts,
  nearestPoint,
  plottable,
  spanWindow,
  spans,
  stepWindow,
  timeTicks,
  timeWindow,
} from "../../web/plot.js";
import { readRows } from "../../web/rows.js";
import { texts } from "../../web/texts.js";

const svgNamespace = "http://www.w3.org/2000/svg";

// --- a document of elements and text nodes, enough for the plot -------------------------------

class StandInElement {
  constructor(name) {
    this.name = name;
    this.attributes = new Map();
    this.children = [];
  }
  setAttribute(key, value) {
    assert.equal(typeof value, "string", `${this.name}'s ${key} set as a string`);
    this.attributes.set(key, value);
  }
  getAttribute(key) {
    return this.attributes.get(key) ?? null;
  }
  appendChild(child) {
    this.children.push(child);
    return child;
  }
  replaceChildren(...children) {
    this.children = children;
  }
  get textContent() {
    return this.children.map((child) => child.textContent).join("");
  }
  // Every element below this one, in document order, that has the class given.
  all(className) {
    const found = [];
    for (const child of this.children) {
      if (!(child instanceof StandInElement)) continue;
      if ((child.getAttribute("class") ?? "").split(" ").includes(className)) found.push(child);
      found.push(...child.all(className));
    }
    return found;
  }
  texts() {
    const texts = this.children.filter((child) => child instanceof StandInElement && child.name === "text");
    return texts.map((text) => text.textContent);
  }
}

globalThis.document = {
  createElementNS(namespace, name) {
    assert.equal(namespace, svgNamespace, `${name} made in the SVG namespace`);
    return new StandInElement(name);
  },
  createTextNode: (text) => ({ textContent: text }),
};

// --- rows and drawing ---------------------------------------------------------------------

const t = texts.ja;
const hour = 60 * 60 * 1000;
const day = 24 * hour;
const at = (time) => readRows(`${time},"1",10\r\n`)[0].when;

// Rows from [time, code, level]; "" for no code.
const rowsOf = (rows) => readRows(rows.map(([time, code, level]) => `${time},"${code}",${level}\r\n`).join(""));

function draw(rows, view = { span: spans.all }, width = 900) {
  const svg = new StandInElement("svg");
  const plotted = drawPlot(svg, rows, t, width, view);
  return { svg, plotted };
}

const pointRows = (svg) => svg.all("point").map((point) => Number(point.getAttribute("data-row")));

// Three days of readings, a gap of two days, then one more.
const fewDays = rowsOf([
  ["2026/03/14 09:30:00", "0123456789A", 20],
  ["2026/03/14 17:00:00", "0123456789A", 30],
  ["2026/03/15 08:00:00", "", 0],
  ["2026/03/16 12:00:00", "0123456789B", 40],
  ["2026/03/19 00:00:00", "0123456789B", 50],
]);

// --- windows ------------------------------------------------------------------------------

test("a day is 24 hours and a week seven days, both from the midnight of the earliest reading's day", () => {
  for (const [span, last] of [
    [spans.day, "2026/03/15 00:00:00"],
    [spans.week, "2026/03/21 00:00:00"],
  ]) {
    const window = { first: at("2026/03/14 00:00:00"), last: at(last) };
    assert.deepEqual(spanWindow(fewDays, span), window);
    assert.deepEqual(timeWindow(fewDays, plottable(fewDays), span), window, "with no end given");
    const { plotted } = draw(fewDays, { span });
    assert.deepEqual(plotted.window, window, "drawn");
    assert.equal(plotted.window.last - plotted.window.first, span);
  }
  const { svg } = draw(fewDays, { span: spans.day });
  assert.deepEqual(pointRows(svg), [0, 1], "the first day's readings only");
});

test("everything: from the earliest reading to the latest, whatever the rows' order, or a day around them", () => {
  const backwards = [fewDays[3], fewDays[0], fewDays[4]];
  assert.deepEqual(spanWindow(backwards, spans.all), { first: fewDays[0].when, last: fewDays[4].when });
  const oneHour = rowsOf([
    ["2026/03/14 10:00:00", "1", 20],
    ["2026/03/14 11:00:00", "1", 20],
  ]);
  assert.deepEqual(spanWindow(oneHour, spans.all), { first: at("2026/03/13 22:30:00"), last: at("2026/03/14 22:30:00") });
  assert.equal(spanWindow(rowsOf([["2026/13/01 00:00:00", "1", 1]]), spans.day), null, "no calendar time at all");
});

test("stepping: to the next or previous window that holds readings, passing empty ones, null at the ends", () => {
  const dayOf = (date) => ({ first: at(`${date} 00:00:00`), last: at(`${date} 00:00:00`) + day });
  const steps = [
    // from, direction, to (null: no such window)
    ["2026/03/14", 1, "2026/03/15"],
    ["2026/03/15", 1, "2026/03/16"],
    ["2026/03/16", 1, "2026/03/19"],
    ["2026/03/19", 1, null],
    ["2026/03/19", -1, "2026/03/16"],
    ["2026/03/16", -1, "2026/03/15"],
    ["2026/03/14", -1, null],
  ];
  for (const [from, direction, to] of steps)
    assert.deepEqual(stepWindow(fewDays, spans.day, dayOf(from), direction), to && dayOf(to), `${from} by ${direction}`);
  const week = spanWindow(fewDays, spans.week);
  assert.equal(stepWindow(fewDays, spans.week, week, 1), null, "every reading in the first week");
  assert.equal(stepWindow(fewDays, spans.all, spanWindow(fewDays, spans.all), 1), null, "everything");
  const twoMonths = rowsOf([
    ["2026/01/30 12:00:00", "1", 10],
    ["2026/03/02 12:00:00", "1", 10],
  ]);
  const next = stepWindow(twoMonths, spans.week, spanWindow(twoMonths, spans.week), 1);
  assert.deepEqual(next, { first: at("2026/02/27 00:00:00"), last: at("2026/03/06 00:00:00") }, "the weeks lie end to end");
  assert.deepEqual(stepWindow(twoMonths, spans.week, next, -1), spanWindow(twoMonths, spans.week));
});

test("a reading at the midnight between two days is drawn in the later day only", () => {
  const window = spanWindow(fewDays, spans.day, at("2026/03/18 12:00:00"));
  assert.deepEqual(pointRows(draw(fewDays, { span: spans.day, window }).svg), []);
  const next = stepWindow(fewDays, spans.day, window, 1);
  assert.deepEqual(pointRows(draw(fewDays, { span: spans.day, window: next }).svg), [4]);
});

// --- the time axis ------------------------------------------------------------------------

const window = (first, last) => ({ first: at(first), last: at(last) });
const labels = (ticks) => ticks.map((tick) => [tick.time, tick.date].filter((line) => line !== null).join(" "));

test("ticks suit the span: hours, days, weeks, months, each date named where it changes, the year where it changes", () => {
  const cases = [
    {
      what: "a day",
      window: window("2026/03/14 00:00:00", "2026/03/15 00:00:00"),
      units: 880,
      want: ["0:00 2026/3/14", "3:00", "6:00", "9:00", "12:00", "15:00", "18:00", "21:00", "0:00 3/15"],
    },
    {
      what: "a day that starts in the afternoon: its first tick carries its date",
      window: window("2026/03/14 13:00:00", "2026/03/15 13:00:00"),
      units: 880,
      want: ["15:00 2026/3/14", "18:00", "21:00", "0:00 3/15", "3:00", "6:00", "9:00", "12:00"],
    },
    {
      what: "a narrow day",
      window: window("2026/03/14 00:00:00", "2026/03/15 00:00:00"),
      units: 280,
      want: ["0:00 2026/3/14", "12:00", "0:00 3/15"],
    },
    {
      what: "a week",
      window: window("2026/03/14 00:00:00", "2026/03/21 00:00:00"),
      units: 880,
      want: ["2026/3/14", "3/15", "3/16", "3/17", "3/18", "3/19", "3/20", "3/21"],
    },
    {
      what: "a month, by weeks from its first midnight",
      window: window("2026/03/14 09:30:00", "2026/04/12 18:00:00"),
      units: 500,
      want: ["2026/3/15", "3/22", "3/29", "4/5", "4/12"],
    },
    {
      what: "across a new year",
      window: window("2026/12/27 00:00:00", "2027/01/02 00:00:00"),
      units: 500,
      want: ["2026/12/27", "12/28", "12/29", "12/30", "12/31", "2027/1/1", "1/2"],
    },
    {
      what: "a year and more, by the months that begin a quarter",
      window: window("2026/01/10 00:00:00", "2027/03/05 00:00:00"),
      units: 500,
      want: ["2026/4/1", "7/1", "10/1", "2027/1/1"],
    },
  ];
  for (const { what, window, units, want } of cases) assert.deepEqual(labels(timeTicks(window, units)), want, what);
});

test("the axis draws each tick's lines, its hour above its date", () => {
  const { svg } = draw(fewDays, { span: spans.day });
  const axis = svg.all("time")[0];
  const [first, second] = axis.texts();
  assert.deepEqual([first, second], ["0:00", "2026/3/14"]);
  assert.ok(axis.texts().includes(t.axisTime), "the axis's title");
});

test("every month start in the window is marked and named, and names never run into each other", () => {
  const januaryToMarch = rowsOf([
    ["2026/01/05 10:00:00", "1", 20],
    ["2026/02/10 10:00:00", "1", 30],
    ["2026/03/20 10:00:00", "1", 40],
  ]);
  const marks = draw(januaryToMarch).svg.all("month-start");
  assert.deepEqual(
    marks.map((mark) => mark.texts().join("")),
    [t.monthStart(2), t.monthStart(3)],
  );
  assert.deepEqual(monthStarts(window("2026/01/01 00:00:00", "2026/03/01 00:00:00")), [
    at("2026/01/01 00:00:00"),
    at("2026/02/01 00:00:00"),
    at("2026/03/01 00:00:00"),
  ]);
  const yearBelow100 = window("0099/12/15 00:00:00", "0100/01/01 00:00:00");
  assert.deepEqual(monthStarts(yearBelow100), [at("0100/01/01 00:00:00")], "a year below 100");
  const threeYears = rowsOf([
    ["2025/01/05 10:00:00", "1", 20],
    ["2027/12/10 10:00:00", "1", 30],
  ]);
  const { svg } = draw(threeYears, { span: spans.all }, 300);
  const crowded = svg.all("month-start");
  assert.equal(crowded.length, 35, "a line for every month start");
  const named = crowded.filter((mark) => mark.texts().length > 0).map((mark) => Number(mark.children[0].getAttribute("x1")));
  assert.ok(named.length >= 2, "some named");
  for (let index = 1; index < named.length; ++index)
    assert.ok(named[index] - named[index - 1] >= 60, `names ${index} and ${index + 1} apart`);
});

// --- the points, the lines and the levels -------------------------------------------------

test("the highest level, whatever it is, is drawn inside the plot, under the level axis's top", () => {
  for (const highest of [0, 9, 99, 100, 101, 160, 255]) {
    const rows = rowsOf([
      ["2026/03/14 10:00:00", "1", 9],
      ["2026/03/14 11:00:00", "1", highest],
      ["2026/03/14 12:00:00", "", 0],
    ]);
    const { svg, plotted } = draw(rows);
    const { box, levels } = plotted;
    assert.ok(levels.top >= highest, `${highest}: the axis reaches it`);
    for (const [index, point] of plotted.points)
      assert.ok(point.y >= box.top && point.y <= box.bottom, `${highest}: row ${index} at ${point.y}, outside the plot`);
    const names = svg.all("level")[0].texts().filter((name) => /^\d+$/.test(name));
    assert.ok(names.includes(String(levels.top)), `${highest}: its top named`);
    const least = levels.top === 100 || levels.top - levels.step < highest;
    assert.ok(least, `${highest}: the top ${levels.top} no higher than needed`);
  }
});

test("lines join coded readings of one day only, past readings without a code", () => {
  const rows = rowsOf([
    ["2026/03/14 23:40:00", "1", 20],
    ["2026/03/14 23:50:00", "1", 30],
    ["2026/03/14 23:55:00", "", 0],
    ["2026/03/15 00:10:00", "1", 40],
    ["2026/03/15 00:20:00", "1", 50],
    ["2026/03/17 00:20:00", "1", 50],
  ]);
  const { svg } = draw(rows);
  const [trace] = svg.all("trace");
  assert.deepEqual(trace.getAttribute("d").match(/[ML]/g), ["M", "L", "M", "L", "M"]);
});

test("a gap: a band from the reading before it to the one after, within the window, crossed by no line", () => {
  const rows = rowsOf([
    ["2026/03/14 10:00:00", "1", 20],
    ["2026/03/14 11:00:00", "1", 30],
    ["2026/13/14 11:30:00", "1", 30],
    ["2026/03/14 15:00:00", "1", 40],
    ["2026/03/14 16:00:00", "1", 50],
    ["2026/03/16 09:00:00", "1", 50],
  ]);
  const gaps = [{ after: 2 }, { after: 4 }];
  const all = draw(rows, { span: spans.all, gaps });
  const place = (index) => all.plotted.points.get(index).x;
  const drawn = (svg) =>
    svg.all("gap").map((band) => [Number(band.getAttribute("x")), Number(band.getAttribute("width"))]);
  assert.deepEqual(drawn(all.svg), [
    [place(1), place(3) - place(1)],
    [place(4), place(5) - place(4)],
  ], "from the reading before, passing a row off the calendar, to the one after");
  const moves = (svg) => svg.all("trace")[0].getAttribute("d").match(/[ML]/g);
  assert.deepEqual(moves(all.svg), ["M", "L", "M", "L", "M"]);
  assert.deepEqual(moves(draw(rows).svg), ["M", "L", "L", "L", "M"], "with no gaps");

  const firstDay = draw(rows, { span: spans.day, gaps });
  const { box } = firstDay.plotted;
  const [, second] = drawn(firstDay.svg);
  assert.equal(second[0] + second[1], box.right - 10, "the second band runs to the day's end");
  const lastDay = spanWindow(rows, spans.day, rows[5].when);
  const later = draw(rows, { span: spans.day, window: lastDay, gaps });
  assert.deepEqual([...later.plotted.bands.keys()], [4], "the first gap is not in the last day");
});

test("rows off the calendar are counted as left out and get no point; the others keep theirs", () => {
  const rows = rowsOf([
    ["2026/03/14 10:00:00", "1", 20],
    ["2026/13/01 10:00:00", "1", 20],
    ["2026/02/30 10:00:00", "", 0],
    ["2026/03/14 31:00:00", "1", 20],
    ["2026/03/14 12:00:00", "", 0],
  ]);
  const { svg, plotted } = draw(rows);
  assert.equal(plotted.leftOut, 3);
  assert.deepEqual([...plotted.points.keys()], [0, 4]);
  assert.deepEqual(pointRows(svg), [0, 4]);
  const none = draw(rows.slice(1, 4));
  assert.equal(none.plotted.leftOut, 3, "when no row has a calendar time");
  assert.equal(none.plotted.points.size, 0);
});

test("the pointer picks the point nearest along the time axis", () => {
  const points = new Map([
    [3, { x: 100, y: 50 }],
    [7, { x: 120, y: 200 }],
    [9, { x: 160, y: 52 }],
  ]);
  assert.equal(nearestPoint(points, 101, 120), 3);
  assert.equal(nearestPoint(points, 118, 190), 7);
  assert.equal(nearestPoint(points, 155, 60), 9);
  const apart = new Map([
    [1, { x: 100, y: 100 }],
    [2, { x: 130, y: 200 }],
  ]);
  assert.equal(nearestPoint(apart, 102, 190), 1, "the reading at the pointer's time, not the one at its level");
  assert.equal(nearestPoint(new Map(), 1, 1), -1);
});
