// The page as its user waits for it, in headless Chromium: from the choice (the file input's
// change) to the frame that shows the result, painted. The clock stops in a task posted from that
// frame's animation-frame callback, which runs once the frame's style, layout and paint are done.
// The choices: one full ring, on 1.1.0's page and on this tree's, and on this tree's 52 weekly
// uploads and 365 daily ones of a busy device and of an idle one, made by the simulated device of
// the page's tests. Each round takes every choice once, in turns whose order flips from one round
// to the next, each on a freshly loaded page, so that all meet the same machine. Prints the
// figures as Markdown, each median with its spread, beside its budget, and where this tree's
// page spends the time, from a trace of one more run of each.
//   node page_paint.js CHROMIUM FULL_RING.dat ITS_ROWS ROUNDS BASELINE.html PAGE.html
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launch, load, waitFor } from "../tests/web/browser.js";
import { Device } from "../tests/web/device.js";

const [chromium, ringLog, ringRows, rounds, baselinePage, page] = process.argv.slice(2);
if (!page) {
  console.error("usage: node page_paint.js CHROMIUM FULL_RING.dat ITS_ROWS ROUNDS BASELINE.html PAGE.html");
  process.exit(2);
}

const dayMs = 24 * 60 * 60 * 1000;
const uploadHour = 12;
// How long one choice may take before the run is called stuck, by the number of files.
const limitPerFile = 1000;
const leastLimit = 30000;
// A merge of several uploads is held against one full ring's time in the same run.
const budgets = { weekly: 4, busy: 10, idle: 10 };

// Uploads of a device, one every `step` days from `first` on, at noon.
function uploadsOf(device, first, count, step) {
  return Array.from({ length: count }, (_, index) => {
    const day = new Date(Date.parse(`${first}T00:00:00Z`) + index * step * dayMs).toISOString().slice(0, 10);
    device.runUntil(day, uploadHour);
    return device.upload();
  });
}

// Each upload series in a folder of its own; returns the files of each, in the order chosen.
function writeSeries(folder) {
  const series = {
    weekly: uploadsOf(new Device(21, "2027-01-01"), "2027-01-04", 52, 7),
    // Months of readings before the first upload, so that its ring is already full.
    busy: uploadsOf(new Device(22, "2026-09-01"), "2027-01-01", 365, 1),
    idle: uploadsOf(new Device(23, "2025-01-01", { perDay: [0, 1] }), "2027-01-01", 365, 1),
  };
  return Object.fromEntries(Object.entries(series).map(([name, uploads]) => {
    fs.mkdirSync(path.join(folder, name));
    return [name, uploads.map((upload) => {
      const file = path.join(folder, name, upload.name);
      fs.writeFileSync(file, upload.bytes);
      return file;
    })];
  }));
}

// Inside the page: the clock, and marks of its start and stop for a trace to find.
const stopwatch = () => {
  window.paintTimes = [];
  let chosenAt = null;
  document.addEventListener("change", () => {
    chosenAt = performance.now();
    performance.mark("zurvodat-chosen");
  }, true);
  // The result is shown when the state says so and, for several files, their merge too.
  const shown = () => {
    const state = document.documentElement.dataset.state;
    if (state !== "done" && state !== "failed") return false;
    const files = document.querySelector('input[type="file"]').files.length;
    return files < 2 || document.getElementById("merged")?.dataset.merge !== undefined;
  };
  new MutationObserver(() => {
    if (chosenAt === null || !shown()) return;
    const start = chosenAt;
    chosenAt = null;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.paintTimes.push(performance.now() - start);
        performance.mark("zurvodat-painted");
      };
      channel.port2.postMessage(null);
    });
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-state", "data-merge"] });
};

// One choice on a freshly loaded page: the painted time, and the merge's outcome where there is
// one. `watch` starts and stops what else is taken of the run (a trace).
async function timeChoice(tab, choice, label, watch = null) {
  await load(tab.page, tab.url, `${label} to load`);
  await tab.page.bringToFront();
  await watch?.start();
  const input = await tab.page.$('input[type="file"]');
  await input.uploadFile(...choice.files);
  const limit = Math.max(leastLimit, limitPerFile * choice.files.length);
  await waitFor(tab.page, () => window.paintTimes.length === 1, `${label}: the painted result`, limit);
  const watched = await watch?.stop();
  const [time, outcome, rows] = await tab.page.evaluate(() => {
    const merged = document.getElementById("merged")?.dataset;
    const state = merged?.merge ? `${merged.merge}, gap ${merged.gap ?? "–"}` : document.documentElement.dataset.state;
    return [window.paintTimes[0], state, document.querySelectorAll("#rows tbody tr").length];
  });
  // One file's table holds every row once it is shown; a page that drew them later would be
  // timed short.
  if (choice.rows !== undefined && rows !== choice.rows) throw new Error(`${label}: ${rows} rows shown, not ${choice.rows}`);
  return { time, outcome, watched };
}

// --- where the time goes -------------------------------------------------------------------

// The main thread's trace events, by what they stand for; what is named nowhere is "other".
const kinds = [
  ["style", /^(UpdateLayoutTree|RecalculateStyles|ParseAuthorStyleSheet)$/],
  ["layout", /^(Layout|UpdateLayout|IntersectionObserverController::computeIntersections)$/],
  ["paint", /^(PrePaint|Paint|PaintImage|Layerize|UpdateLayer|UpdateLayerTree|CompositeLayers|Commit|RasterTask)$/],
  ["collection", /GC|Sweep|Mark|Scavenge/],
  ["script", /^(FunctionCall|EvaluateScript|RunMicrotasks|EventDispatch|TimerFire|FireAnimationFrame|CompileScript|v8\.|V8\.)/],
];
const kindOf = (name) => kinds.find(([, pattern]) => pattern.test(name))?.[0] ?? "other";

// From a trace, the self time of every kind on the page's main thread between the choice and
// the painted frame (both marked by the page's stopwatch), and the time no task ran there.
function traceShares(trace) {
  const events = JSON.parse(trace).traceEvents;
  const mark = (name) => events.find((event) => event.name === name && event.cat.includes("blink.user_timing"));
  const [from, to] = [mark("zurvodat-chosen"), mark("zurvodat-painted")];
  if (!from || !to) throw new Error("the trace holds no stopwatch marks");
  const onThread = events
    .filter((event) => event.ph === "X" && event.pid === from.pid && event.tid === from.tid && event.ts >= from.ts && event.ts + event.dur <= to.ts)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const shares = { busy: 0 };
  const stack = [];
  for (const event of onThread) {
    while (stack.length && stack.at(-1).end <= event.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) shares[parent.kind] -= event.dur;
    else shares.busy += event.dur;
    const kind = kindOf(event.name);
    shares[kind] = (shares[kind] ?? 0) + event.dur;
    stack.push({ end: event.ts + event.dur, kind });
  }
  const ms = (microseconds) => (microseconds ?? 0) / 1000;
  const result = Object.fromEntries(["script", "style", "layout", "paint", "collection", "other"].map((kind) => [kind, ms(shares[kind])]));
  result.waiting = ms(to.ts - from.ts - shares.busy);
  return result;
}

const traced = (tab) => ({
  start: () => tab.page.tracing.start({ categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "blink.user_timing"] }),
  stop: async () => traceShares(new TextDecoder().decode(await tab.page.tracing.stop())),
});

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
// The median and its spread: the middle half of the runs, and all of them.
function figure(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (share) => sorted[Math.round((sorted.length - 1) * share)];
  const ms = (value) => (value >= 100 ? value.toFixed(0) : value.toFixed(1));
  return `${ms(median(sorted))} ms (${ms(at(0.25))}–${ms(at(0.75))}; ${ms(sorted[0])}–${ms(sorted.at(-1))})`;
}
const verdict = (ratio, most) => `${ratio.toFixed(2)}×, ${ratio <= most ? "met" : "MISSED"}`;

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zurvodat-paint-"));
const { browser, close } = await launch(chromium);
try {
  const series = writeSeries(folder);
  const tabs = {};
  // The two rings each in a tab of their own, so that neither runs where a year of uploads has
  // just been: the comparison is of the pages, not of what the tab was left holding.
  for (const [name, file] of [["baseline", baselinePage], ["ring", page], ["tree", page]]) {
    const tab = await (await browser.createBrowserContext()).newPage();
    await tab.setViewport({ width: 1200, height: 900 });
    await tab.evaluateOnNewDocument(stopwatch);
    const session = await tab.createCDPSession();
    tabs[name] = { page: tab, session, url: pathToFileURL(path.resolve(file)).href };
  }
  const choices = [
    { key: "baseline", tab: tabs.baseline, files: [ringLog], rows: Number(ringRows), what: "one full ring" },
    { key: "ring", tab: tabs.ring, files: [ringLog], rows: Number(ringRows), what: "one full ring" },
    { key: "weekly", tab: tabs.tree, files: series.weekly, what: "52 weekly uploads" },
    { key: "busy", tab: tabs.tree, files: series.busy, what: "365 daily uploads, busy device" },
    { key: "idle", tab: tabs.tree, files: series.idle, what: "365 daily uploads, idle device" },
  ];
  // A round first that is not counted: the browser's first run of a page compiles what later
  // runs find compiled.
  for (const choice of choices) await timeChoice(choice.tab, choice, `${choice.key}, warming up`);
  const runs = Object.fromEntries(choices.map((choice) => [choice.key, []]));
  for (let round = 0; round < Number(rounds); ++round) {
    const order = round % 2 === 0 ? choices : [...choices].reverse();
    for (const choice of order) runs[choice.key].push(await timeChoice(choice.tab, choice, `${choice.key}, round ${round + 1}`));
  }

  const times = (key) => runs[key].map((run) => run.time);
  const ring = median(times("ring"));
  // The rounds' own ratios of this tree's ring to 1.1.0's, taken in the same round.
  const paired = median(runs.ring.map((run, index) => run.time / runs.baseline[index].time));
  const version = (await browser.version()).match(/[0-9][0-9.]*/)?.[0] ?? "";
  console.log(`The page in Chromium ${version}, from the choice to the painted frame that shows the result;` +
    ` ${rounds} rounds, each choice once a round on a freshly loaded page, in turns; median (middle half; all).`);
  console.log();
  console.log("| choice | 1.1.0's page | this tree's page | budget |");
  console.log("|---|--:|--:|---|");
  console.log(`| one full ring | ${figure(times("baseline"))} | ${figure(times("ring"))} |` +
    ` no slower than 1.1.0: ${verdict(ring / median(times("baseline")), 1)} (paired ${paired.toFixed(2)}×) |`);
  for (const choice of choices.slice(2))
    console.log(`| ${choice.what} | – | ${figure(times(choice.key))} |` +
      ` within ${budgets[choice.key]}× one ring: ${verdict(median(times(choice.key)) / ring, budgets[choice.key])} |`);
  console.log();
  // Taken apart after the timed rounds, once each, since a trace and a profile slow what they watch.
  console.log("Where this tree's page spends the time, from one more run of each choice, traced: the self time" +
    " of its main thread's script, style, layout, paint, garbage collection and other work, and the time no task" +
    " ran there (file reads among it), in ms.");
  console.log();
  console.log("| choice | traced | script | style | layout | paint | collection | other | waiting | result |");
  console.log("|---|--:|--:|--:|--:|--:|--:|--:|--:|---|");
  for (const choice of choices.slice(1)) {
    const run = await timeChoice(choice.tab, choice, `${choice.key}, traced`, traced(choice.tab));
    const shares = Object.values(run.watched).map((value) => value.toFixed(0)).join(" | ");
    console.log(`| ${choice.what} | ${run.time.toFixed(0)} | ${shares} | ${run.outcome} |`);
  }
} finally {
  await close();
  fs.rmSync(folder, { recursive: true, force: true });
}
