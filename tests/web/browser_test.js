// Opens the page from disk in headless Chromium and uses it as a user would, in named tests,
// each on a fresh page of its own (a context that keeps nothing of another test's): a failure
// names its test, and the others still run. Every case of the end-to-end table that a page can
// be given (the convert switch and a file) is chosen on the file input under one of several
// names; each must end in the program's state, message, rows and download bytes, with the
// reference date and the backwards warning where they belong. Then the plot, the table and the
// controls by mouse and keyboard, the names a file can have, a folder, print, the dark scheme
// and the phone; several uploads of a simulated device (MERGE_DIR, from tests/web/device.js),
// merged as their scenario says. No request may leave the page. The texts looked for are the
// page's own (web/texts.js). Leaves screenshots and a printed report in WORK_DIR, to be looked
// at.
//   node browser_test.js CHROMIUM PAGE.html CASES_DIR MERGE_DIR WORK_DIR
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { mergedCsv } from "../../web/merge.js";
import { convertContent, mergeOf } from "../../web/read_files.js";
import { archiveOf, seriesSheetName } from "../../web/sheet.js";
import { texts } from "../../web/texts.js";
import { choose, chooseFolder, drop, launch, linkBytes, load, openPage, result, sheetType, waitFor, within } from "./browser.js";
import { Device } from "./device.js";
import { reporter } from "./report.js";
import { generator } from "./seeded.js";

const [chromium, pageFile, casesDir, mergeArgument, workArgument] = process.argv.slice(2);
if (!workArgument) {
  console.error("usage: node browser_test.js CHROMIUM PAGE.html CASES_DIR MERGE_DIR WORK_DIR");
  process.exit(2);
}
// The browser takes a file's path as given, and reads a relative one as no file at all.
const work = path.resolve(workArgument);
const mergeDir = path.resolve(mergeArgument);
const wholeRunLimit = 280000;
const testLimit = 60000;
const names = ["zurvo.dat", "ZURVO.DAT", "telk.dat"];
const convertSwitches = ["-c", "-C", "/c", "/C"];
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;
const smallestTouchTarget = 44;
const screens = {
  desktop: { width: 985, height: 900, deviceScaleFactor: 1, isMobile: false },
  phone: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

const report = reporter();

// A text of texts.js as the page shows it: its parts joined, a name as its characters.
const plain = (content) => (Array.isArray(content) ? content : [content]).map((part) => (typeof part === "string" ? part : part.name)).join("");

// The cases a page can be given, each with its file copied under a name of the rotation.
function pageCases() {
  const list = [];
  for (const line of fs.readFileSync(path.join(casesDir, "index.txt"), "latin1").split("\n").filter(Boolean)) {
    const [folder, name] = line.split(" ");
    const dir = path.join(casesDir, folder);
    const args = fs.readFileSync(path.join(dir, "args.txt"), "latin1").split("\n").filter(Boolean);
    const log = path.join(dir, "zurvo.dat");
    if (args.length !== 1 || !convertSwitches.includes(args[0]) || !fs.existsSync(log)) continue;
    const copy = path.join(work, "files", folder, names[list.length % names.length]);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.copyFileSync(log, copy);
    list.push({
      name, file: copy, log: fs.readFileSync(log),
      out: fs.readFileSync(path.join(dir, "out.bin")),
      err: fs.readFileSync(path.join(dir, "err.bin")).toString("latin1"),
      status: Number(fs.readFileSync(path.join(dir, "status.txt"), "latin1").trim()),
    });
  }
  return list;
}

// The table's rows as the page should show them: each CSV row's fields, without quotes and
// padding.
function expectedRows(out) {
  return out.toString("latin1").split("\r\n").filter(Boolean).map((line) => {
    const [time, code, level] = line.split(",");
    return [time, code.replace(/"/g, "").trim(), level.trim()];
  });
}

// Whether some row's printed time, field by field as numbers, is before the row's before it.
function stepsBack(rows) {
  const fields = rows.map(([time]) => time.split(/[/ :]/).map(Number));
  return fields.some((now, index) => {
    if (index === 0) return false;
    const before = fields[index - 1];
    const differs = now.findIndex((value, field) => value !== before[field]);
    return differs >= 0 && now[differs] < before[differs];
  });
}

function compare(got, expected) {
  const problems = [];
  const state = expected.status === 0 ? "done" : "failed";
  if (got.state !== state) problems.push(`state ${got.state}, not ${state}`);
  const message = expected.err.replace(/\r\n$/, "");
  if (got.message !== message) problems.push(`message ${JSON.stringify(got.message)}, not ${JSON.stringify(message)}`);
  const rows = expectedRows(expected.out);
  if (JSON.stringify(got.rows) !== JSON.stringify(rows)) problems.push(`${got.rows.length} rows shown, ${rows.length} written, or they differ`);
  if (expected.status === 0 && rows.length > 0) {
    const bytes = got.download.bytes;
    if (!bytes || !bytes.equals(expected.out)) problems.push("the download's bytes differ from the program's output");
    if (!got.download.shown || !got.sheet.shown) problems.push("the downloads are not shown");
    const sheet = got.sheet.bytes;
    if (!sheet || sheet.subarray(0, 2).toString("latin1") !== "PK") problems.push("no .xlsx to download");
    const [first, last] = [rows[0], rows.at(-1)].map(([time]) => time.split(" ")[0].replace(/\D/g, ""));
    if (got.download.name !== `zurvo-${first}-${last}.csv` || got.sheet.name !== `zurvo-${first}-${last}.xlsx`)
      problems.push(`downloads named ${got.download.name} and ${got.sheet.name}`);
  } else if (got.download.bytes !== null || got.download.shown || got.sheet.shown) problems.push("a download is offered with no rows");
  if (expected.status === 0) {
    // The header's reference date as the rows of its month print theirs.
    const [day, month, year] = [35, 36, 37].map((at) => expected.log[at]);
    const date = `${String(1996 + year).padStart(4, "0")}/${String(month).padStart(2, "0")}/${String(day).padStart(2, "0")}`;
    if (!got.reference.includes(date)) problems.push(`reference ${JSON.stringify(got.reference)} without ${date}`);
  }
  if (got.backwards !== (stepsBack(rows) ? 1 : 0)) problems.push(`${got.backwards} backwards warnings`);
  if (got.inputs !== 1 || got.folders !== 1) problems.push(`${got.inputs} file inputs, ${got.folders} folder inputs`);
  return problems;
}

// Logs of random bytes behind a sound magic and ring head, from a fixed seed: any field of any
// width a row can print.
const randomLogCount = 30;
function randomLogs() {
  const random = generator(20261220);
  const byte = () => random(256);
  const files = [];
  for (let n = 0; n < randomLogCount; ++n) {
    const log = Buffer.from(Array.from({ length: 4096 }, byte));
    log.write("mofR", 0, "latin1");
    // Mostly days a month can have, sometimes any byte at all.
    if (random(10) < 8) log[35] = 1 + random(31);
    log.writeUInt16LE(10 * random(51), 40);
    log[43] = (1 + random(7)) << 2;
    const file = path.join(work, "files", "random", `random-${n}.dat`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, log);
    files.push(file);
  }
  return files;
}

// What the page shows of a log agrees row for row with what it offers to download.
function agreesWithDownload(got, file) {
  const problems = [];
  const out = got.download.bytes ?? Buffer.alloc(0);
  const rows = expectedRows(out);
  if (got.state !== "done") problems.push(`state ${got.state}: ${got.message}`);
  if (JSON.stringify(got.rows) !== JSON.stringify(rows)) problems.push(`${got.rows.length} rows shown, ${rows.length} in the download`);
  if (got.summary !== `${file}${plain(texts.ja.summary("", rows.length))}`) problems.push(`summary ${got.summary}`);
  if (got.backwards !== (stepsBack(rows) ? 1 : 0)) problems.push(`${got.backwards} backwards warnings`);
  return problems;
}

// The plot drawn for the width it is shown at: a page grown taller than the window narrows it
// by a scroll bar, and the plot is drawn again a moment later.
const plotSettled = (page) => waitFor(page, () => {
  const plot = document.getElementById("plot");
  return plot.getClientRects().length === 0 || Math.abs(plot.viewBox.baseVal.width - plot.getBoundingClientRect().width) < 2;
}, "the plot drawn for its width");

// What the page shows once several files are read: the merge's state and gap, its message,
// the merged download and each file's own result.
async function mergeShown(page, what) {
  await waitFor(page, () => document.getElementById("merged").dataset.merge !== undefined && document.documentElement.dataset.state === "done", what);
  const shown = await result(page, what);
  await plotSettled(page);
  shown.mergedBytes = await linkBytes(page, "#merged-download", "text/csv");
  const items = await page.evaluate(() => [...document.querySelectorAll("[data-series-index]")].map((item) => ({
    ...item.dataset, name: item.querySelector("h4").textContent, apart: item.querySelector(".series-apart")?.textContent ?? null,
  })));
  for (const item of items) {
    const within = `[data-series-index="${item.seriesIndex}"]`;
    item.csv = await linkBytes(page, `${within} a[data-download=csv]`, "text/csv");
    item.sheet = await linkBytes(page, `${within} a[data-download=xlsx]`, sheetType);
  }
  return {
    ...shown,
    items,
    archive: await linkBytes(page, "#archive-download", sheetType),
    ...(await page.evaluate(() => {
      const merged = document.getElementById("merged");
      const download = document.getElementById("merged-download");
      return {
        merge: merged.dataset.merge, gap: merged.dataset.gap, series: merged.dataset.series, datedCount: merged.dataset.dated,
        mergeMessage: document.getElementById("merged-message").textContent,
        empty: [...document.querySelectorAll("#merged-empty li")].map((item) => item.textContent),
        merged: { name: download.getAttribute("download"), shown: download.getClientRects().length > 0 },
        uploads: document.querySelectorAll("#uploads > li").length,
        multiple: document.querySelectorAll("input[type=file][multiple]").length,
      };
    })),
  };
}

// Why a series is apart from the ones before it, as the page tells it.
const apartText = (t, apart) => plain([t.merge.apart, t.sentenceGap, ...t.merge.reasons[apart.reason](apart.upload, apart.other, apart)]);

// Uploads that the bytes tie in no one order are series of their own, each apart for a reason;
// only a pair that fits both ways round refuses the merge. What the page shows of them against
// its own modules' merge under node, and the scenario's upload told apart for its reason.
function apartProblems(got, scenario) {
  const problems = [];
  const { merge, views } = mergedInNode(scenario);
  if (merge.kind === "refused") {
    if (got.merge !== "refused" || !got.mergeMessage.includes(merge.upload)) problems.push(`merge ${got.merge}, not refused naming ${merge.upload}: ${got.mergeMessage}`);
    return problems;
  }
  if (got.merge !== "done" || got.series !== String(views.length)) problems.push(`merge ${got.merge}, ${got.series} series, not ${views.length}`);
  const aparts = views.map(({ series }) => (series.apart ? apartText(texts.ja, series.apart) : null));
  if (JSON.stringify(got.items.map((item) => item.apart)) !== JSON.stringify(aparts)) problems.push(`apart as ${JSON.stringify(got.items.map((item) => item.apart))}`);
  // The upload the scenario names is one of a pair told apart (the later series' first, or
  // the one it is told against where the scenario's upload came first).
  const told = views.find(({ series }) => series.apart && [series.apart.upload, series.apart.other].includes(scenario.upload));
  if (views.length > 1 && told?.series.apart.reason !== scenario.reason) problems.push(`${scenario.upload} not apart for ${scenario.reason}`);
  const empty = merge.empty.map((name) => plain(texts.ja.merge.empty(name)));
  if (JSON.stringify(got.empty) !== JSON.stringify(empty)) problems.push(`empty uploads told as ${JSON.stringify(got.empty)}`);
  views.forEach((view, index) => {
    if (!got.items[index]?.csv?.equals(Buffer.from(mergedCsv(view.series.rows), "latin1"))) problems.push(`series ${index + 1}'s CSV differs`);
  });
  return problems;
}

function mergeProblems(got, scenario) {
  const problems = [];
  if (got.multiple !== 1) problems.push("no input that takes several files");
  if (got.uploads !== scenario.files.length) problems.push(`${got.uploads} results for ${scenario.files.length} files`);
  if (scenario.merge === "refused") return [...problems, ...apartProblems(got, scenario)];
  if (got.merge !== scenario.merge) problems.push(`merge ${got.merge}: ${got.mergeMessage}`);
  if (scenario.merge === "done") {
    const csv = fs.readFileSync(path.join(mergeDir, scenario.csv));
    if (got.gap !== String(scenario.gap)) problems.push(`gap ${got.gap}, not ${scenario.gap}`);
    const bytes = got.mergedBytes;
    if (!bytes || !bytes.equals(csv) || !got.merged.shown) problems.push("the merged download differs from the scenario's series");
    if (JSON.stringify(got.rows) !== JSON.stringify(expectedRows(csv))) problems.push(`${got.rows.length} rows shown, not the merged series`);
    const [first, last] = [0, -1].map((at) => expectedRows(csv).at(at)[0].split(" ")[0].replace(/\D/g, ""));
    if (got.merged.name !== `zurvo-${first}-${last}.csv`) problems.push(`merged download named ${got.merged.name}`);
  } else {
    if (!got.mergeMessage.includes(scenario.upload)) problems.push(`the refusal does not name ${scenario.upload}: ${got.mergeMessage}`);
    if (got.merged.shown || got.mergedBytes) problems.push("a merged download for a refused merge");
  }
  return problems;
}

async function screenshot(page, screen, file) {
  await page.setViewport(screens[screen]);
  // A plot shown is drawn again for the new width, a moment after the resize.
  await waitFor(page, () => {
    const plot = document.getElementById("plot");
    return plot.getClientRects().length === 0 || Math.abs(plot.viewBox.baseVal.width - plot.getBoundingClientRect().width) < 2;
  }, `the plot drawn for the ${screen} width`);
  await page.screenshot({ path: path.join(work, file), fullPage: true });
}

// The drawn points' places against their rows' printed times: the time axis is linear, from
// the earliest time at the left edge to the latest at the right.
async function pointsOffTheirTimes(page) {
  return page.evaluate(() => {
    const plot = document.getElementById("plot");
    const rows = [...document.querySelectorAll("#rows tbody tr")].map((tr) => tr.cells[0].textContent);
    const points = [...plot.querySelectorAll("[data-row]")].map((mark) => {
      const time = rows[Number(mark.dataset.row)].split(/[/ :]/).map(Number);
      const box = mark.getBBox();
      return { when: Date.UTC(time[0], time[1] - 1, time[2], time[3], time[4], time[5]), x: box.x + box.width / 2 };
    });
    const first = points.reduce((a, b) => (b.when < a.when ? b : a));
    const last = points.reduce((a, b) => (b.when > a.when ? b : a));
    return points.filter((p) => Math.abs(first.x + ((p.when - first.when) / (last.when - first.when)) * (last.x - first.x) - p.x) > 0.5).length;
  });
}


// Every control a finger takes is at least the smallest touch target, at phone width.
async function smallTouchTargets(page) {
  return page.evaluate((least) => [...document.querySelectorAll("button, a.button, label.button, .spans label")]
    .filter((element) => element.getClientRects().length > 0)
    .map((element) => [element.textContent.trim(), element.getBoundingClientRect()])
    .filter(([, box]) => box.height < least || box.width < least)
    .map(([name, box]) => `${name} ${Math.round(box.width)}x${Math.round(box.height)}`), smallestTouchTarget);
}

// A server on loopback that answers; the page's policy must stop a request to it before it
// leaves.
async function answeringServer() {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.end("answered");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, asked, url: `http://127.0.0.1:${server.address().port}/` };
}

// The selected row, the point's text, the cursor's place and, read in the same moment (a plot
// redrawn for a new width moves every point), the place of the selected row's point.
const selectedRow = (page) => page.evaluate(() => {
  const row = document.querySelector("#rows tr.selected");
  const cursor = document.querySelector("#plot .cursor");
  const mark = row && document.querySelector(`#plot [data-row="${row.dataset.index}"]`);
  const box = mark?.getBBox();
  return {
    index: row ? Number(row.dataset.index) : -1, point: document.getElementById("point").textContent,
    cursor: cursor && cursor.getAttribute("visibility") === "visible" ? Number(cursor.getAttribute("cx")) : null,
    at: box ? box.x + box.width / 2 : null,
  };
});
// Where a reading's point is on the screen, or null when it is not drawn.
const pointOnScreen = (page, index) => page.evaluate((i) => {
  const mark = document.querySelector(`#plot [data-row="${i}"]`);
  if (!mark) return null;
  const box = mark.getBoundingClientRect();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}, index);
const drawnPoints = (page) => page.evaluate(() => [...document.querySelectorAll("#plot [data-row]")].map((mark) => Number(mark.dataset.row)));

// Clicks a line of the table as a person would: once it is in sight and laid out. A long
// table lays out its lines as they come into sight, at their own height, so a click aimed at a
// line before its frame has run may land on another.
async function clickLine(page, number) {
  const selector = `#rows tbody tr:nth-child(${number})`;
  await page.$eval(selector, (line) => line.scrollIntoView({ block: "nearest" }));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.click(selector);
}
const near = (a, b) => a !== null && b !== null && Math.abs(a - b) < 0.01;

// Each test: a name, and a body given a fresh page and its expect(label, holds, problem).
const tests = [];
const test = (name, body, options = {}) => tests.push({ name, body, ...options });

// What every test can use, made once: the table's cases, random logs, the merge's scenarios
// and a year's weekly uploads.
const shared = {};

function setUp() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  shared.cases = pageCases();
  if (shared.cases.length === 0) throw new Error(`no case for a page in ${casesDir}`);
  shared.example = shared.cases.find((c) => c.name === "convert_dash_c");
  shared.refused = shared.cases.find((c) => c.status !== 0);
  shared.backwards = shared.cases.find((c) => c.name === "convert_upload_on_the_31st");
  shared.empty = shared.cases.find((c) => c.status === 0 && c.out.length === 0);
  shared.random = randomLogs();
  shared.scenarios = JSON.parse(fs.readFileSync(path.join(mergeDir, "index.json"), "utf8"));
  if (shared.scenarios.length === 0) throw new Error(`no merge scenarios in ${mergeDir}`);
  shared.series = JSON.parse(fs.readFileSync(path.join(seriesDir, "index.json"), "utf8"));
  shared.weekly = weeklyUploads();
}

const scenario = (id) => shared.scenarios.find((s) => s.scenario === id);
const seriesDir = path.join(mergeDir, "series");
const seriesScenario = (id) => shared.series.find((s) => s.scenario === id);
const filesOf = (s) => s.files.map((file) => path.join(mergeDir, s.scenario, file));
const fileIn = (...parts) => {
  const file = path.join(work, "files", ...parts);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  return file;
};

// A year of a device's weekly uploads, the first as the device starts.
function weeklyUploads() {
  const device = new Device(52, "2027-01-01");
  const files = [];
  for (let week = 0; week < 52; ++week) {
    device.runUntil(new Date(Date.UTC(2027, 0, 7 + 7 * week)).toISOString().slice(0, 10), 12);
    const file = fileIn("weekly", `week-${String(week).padStart(2, "0")}`, "telk.dat");
    fs.writeFileSync(file, device.upload().bytes);
    files.push(file);
  }
  return files;
}

test("Japanese first, with the version in the footer", async ({ page, expect }) => {
  expect("Japanese", (await page.evaluate(() => document.documentElement.lang)) === "ja", "the page is not in Japanese");
  const version = await page.evaluate(() => [document.getElementById("version").textContent, document.querySelector('meta[name="generator"]').content]);
  expect("the version", /^zurvodat \d+\.\d+\.\d+$/.test(version[0]) && version[0] === version[1], `footer ${version[0]}`);
});

test("every case of the table, chosen under the names a log has", async ({ page, expect }) => {
  const above = await page.evaluate(() => document.querySelector(".result").getBoundingClientRect().top);
  for (const c of shared.cases) {
    await choose(page, [c.file]);
    const problems = compare(await result(page, `the result of ${c.name}`), c);
    expect(`${c.name} as ${path.basename(c.file)}`, problems.length === 0, problems.join(", "));
  }
  const moved = await page.evaluate(() => document.querySelector(".result").getBoundingClientRect().top);
  expect("no layout jump above the result", moved === above, `the result moved from ${above} to ${moved}`);
});

test(`${randomLogCount} random logs shown as their downloads hold them`, async ({ page, expect }) => {
  for (const file of shared.random) {
    await choose(page, [file]);
    const problems = agreesWithDownload(await result(page, `the result of ${path.basename(file)}`), path.basename(file));
    expect(path.basename(file), problems.length === 0, problems.join(", "));
  }
});

test("rows off the calendar told beside the plot, and left out of it", async ({ page, expect }) => {
  let told = 0;
  for (const file of shared.random) {
    await choose(page, [file]);
    const got = await result(page, path.basename(file));
    const offCalendar = got.rows.filter(([time]) => {
      const [year, month, day, hour, minute, second] = time.split(/[/ :]/).map(Number);
      const date = new Date(Date.UTC(2000, month - 1, day, hour, minute, second));
      date.setUTCFullYear(year);
      return month < 1 || month > 12 || date.getUTCDate() !== day || hour > 23 || minute > 59 || second > 59;
    }).length;
    const [note, points] = await page.evaluate(() => [document.getElementById("plot-note").textContent, document.querySelectorAll("#plot [data-row]").length]);
    const expected = offCalendar ? texts.ja.plotLeftOut(offCalendar) : "";
    expect(path.basename(file), note === expected && points === got.rows.length - offCalendar, `note ${JSON.stringify(note)}, ${points} points for ${got.rows.length} rows, ${offCalendar} off the calendar`);
    if (offCalendar) ++told;
  }
  expect("some log has rows off the calendar", told > 0, "none has");
});

test("names: markup, right-to-left marks, a refusal's label", async ({ page, expect }) => {
  const { example, refused } = shared;
  const markup = fileIn("<img src=x onerror=alert(1)>.dat");
  fs.copyFileSync(example.file, markup);
  await choose(page, [markup]);
  await result(page, "the file named as markup");
  const elements = await page.evaluate(() => [document.querySelectorAll(".status img, .status script").length, document.querySelector("#summary bdi")?.textContent]);
  expect("a file name that looks like markup stays text", elements[0] === 0 && elements[1] === path.basename(markup), `shown ${JSON.stringify(elements)}`);
  const reversing = fileIn("\u202Eevil.dat");
  fs.copyFileSync(example.file, reversing);
  await choose(page, [reversing]);
  await result(page, "the file named with a right-to-left override");
  const isolated = await page.evaluate(() => {
    const summary = document.getElementById("summary");
    return [summary.querySelector("bdi")?.textContent, summary.lastChild.textContent];
  });
  const count = expectedRows(example.out).length;
  expect("a right-to-left name isolated from the count", isolated[0] === path.basename(reversing) && isolated[1] === plain(texts.ja.summary("", count)), `shown ${JSON.stringify(isolated)}`);
  await choose(page, [refused.file]);
  await result(page, "the refused file");
  const label = await page.evaluate(() => document.querySelector("#message-label bdi")?.textContent);
  expect("the program's message labelled with the file's name", label === path.basename(refused.file), `label names ${label}`);
});

test("a long name without blanks wraps", async ({ page, expect }) => {
  const long = fileIn(`${"telk".repeat(62)}.dat`);
  fs.copyFileSync(shared.example.file, long);
  await choose(page, [long]);
  await result(page, "the long name");
  const width = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  expect("no wider than the window", width[0] <= width[1], `the page is ${width[0]} px in ${width[1]}`);
});

test("a folder dropped on the page opened from disk: read, or told in the page's words", async ({ page, session, expect }) => {
  const folder = path.dirname(fileIn("a folder", "notes.txt"));
  fs.writeFileSync(path.join(folder, "notes.txt"), "not a log");
  await drop(page, session, [folder]);
  const shown = await result(page, "the dropped folder");
  const [explanation, skipped] = await page.evaluate(() => [document.getElementById("explanation").textContent, document.getElementById("skipped").textContent]);
  // A browser that opens a dropped folder on a page from disk reads it; one that won't says so.
  const told = explanation === texts.ja.unread.folder || (shown.summary === texts.ja.folder.none && skipped === "notes.txt");
  expect("the page's words", shown.state === "failed" && shown.message === "" && told, `shown ${shown.summary} / ${explanation} / ${skipped}`);
});

// The page's words for a file it could not read, and no words of the program's or the
// browser's.
async function unreadShown(page, what) {
  const shown = await result(page, what);
  const [summary, explanation] = await page.evaluate(() => ["summary", "explanation"].map((id) => document.getElementById(id).textContent));
  return { ...shown, summary, explanation };
}

test("a folder set on the input told in the page's words", async ({ page, expect }) => {
  const folder = path.dirname(fileIn("set on the input", "x"));
  await choose(page, [folder]);
  const shown = await unreadShown(page, "the folder on the input");
  expect("told as a file not there", shown.state === "failed" && shown.message === "" && shown.explanation === texts.ja.unread.missing && shown.summary === plain(texts.ja.unreadSummary(path.basename(folder))), JSON.stringify(shown));
});

test("a file changed after it was chosen told in the page's words", async ({ page, expect }) => {
  const file = fileIn("changing", "telk.dat");
  fs.copyFileSync(shared.example.file, file);
  // The choice is held back until the file has changed, as a slow read of many files would.
  await page.evaluate(() => window.addEventListener("change", (event) => event.stopImmediatePropagation(), { capture: true, once: true }));
  await choose(page, [file]);
  await waitFor(page, () => document.getElementById("file").files.length === 1, "the file set on the input");
  fs.writeFileSync(file, Buffer.alloc(100, 1));
  await page.evaluate(() => document.getElementById("file").dispatchEvent(new Event("change", { bubbles: true })));
  const shown = await unreadShown(page, "the changed file");
  expect("told as changed", shown.state === "failed" && shown.message === "" && shown.explanation === texts.ja.unread.changed, JSON.stringify(shown));
  const list = [file, shared.example.file];
  fs.copyFileSync(shared.example.file, file);
  await page.evaluate(() => window.addEventListener("change", (event) => event.stopImmediatePropagation(), { capture: true, once: true }));
  await choose(page, list);
  // The browser knows a file's size from the moment it is chosen, as a file dialog tells it.
  await waitFor(page, () => [...document.getElementById("file").files].every((chosen) => chosen.size > 0), "the files set on the input");
  fs.rmSync(file);
  await page.evaluate(() => document.getElementById("file").dispatchEvent(new Event("change", { bubbles: true })));
  await mergeShown(page, "a vanished file among others");
  const [item, name] = await page.evaluate(() => {
    const first = document.querySelector("#uploads > li");
    return [first.textContent, first.querySelector("bdi").textContent];
  });
  expect("a vanished file among others told in the page's words", item === `${plain(texts.ja.unreadSummary(name))}${texts.ja.unread.missing}`, `shown ${item}`);
});

test("the backwards warning names the first row that steps back", async ({ page, expect }) => {
  const { backwards } = shared;
  await choose(page, [backwards.file]);
  const warned = await result(page, "the upload on the 31st");
  const third = expectedRows(backwards.out)[2][0];
  expect("the warning", warned.warning === [texts.ja.backwards(3, third), texts.ja.backwardsWhy, texts.ja.backwardsHelp].join(""), `warning ${warned.warning}`);
  await screenshot(page, "desktop", "desktop-ja-backwards.png");
});

test("an empty log: its reference date, and no word on dating readings", async ({ page, expect }) => {
  await choose(page, [shared.empty.file]);
  const shown = await result(page, "the empty log");
  const [day, month, year] = [35, 36, 37].map((at) => shared.empty.log[at]);
  const date = `${String(1996 + year).padStart(4, "0")}/${String(month).padStart(2, "0")}/${String(day).padStart(2, "0")}`;
  expect("the reference date alone", shown.reference === texts.ja.reference(date), `reference ${shown.reference}`);
});

test("a drop replaces the choice, and the input forgets it", async ({ page, session, expect }) => {
  const { example, backwards } = shared;
  await choose(page, [example.file]);
  await result(page, "the example chosen");
  await drop(page, session, [backwards.file]);
  const problems = compare(await result(page, `the dropped ${backwards.name}`), backwards);
  expect(`${backwards.name} dropped`, problems.length === 0, problems.join(", "));
  expect("the file input forgets the file chosen before a drop", (await page.evaluate(() => document.getElementById("file").files.length)) === 0, "the input still names a file");
});

test("a newer choice is not overwritten by an older one still converting", async ({ page, expect }) => {
  const { example } = shared;
  // The older choice's reads are held until the newer choice is shown, as a slow disk would.
  await page.evaluate(() => {
    const stream = Blob.prototype.stream;
    const held = new Promise((resolve) => { window.releaseReads = resolve; });
    Blob.prototype.stream = function heldStream() {
      Blob.prototype.stream = stream;
      const reader = stream.call(this).getReader();
      return new ReadableStream({
        async pull(controller) {
          await held;
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        },
      });
    };
  });
  await choose(page, shared.weekly);
  await choose(page, [example.file]);
  await result(page, "the newer choice");
  await page.evaluate(() => window.releaseReads());
  await waitFor(page, () => document.documentElement.dataset.dropped === "1", "the older choice's result dropped");
  const shown = await result(page, "the newer choice");
  const problems = compare(shown, example);
  const uploads = await page.evaluate(() => document.querySelectorAll("#uploads > li").length);
  expect("the newer choice shown", problems.length === 0 && uploads === 0, `${problems.join(", ")}; ${uploads} uploads shown`);
});

for (const s of JSON.parse(fs.readFileSync(path.join(mergeDir, "index.json"), "utf8")))
  test(`merge: ${s.title}`, async ({ page, expect }) => {
    await choose(page, filesOf(s));
    const problems = mergeProblems(await mergeShown(page, `the merge of ${s.scenario}`), s);
    expect(s.scenario, problems.length === 0, problems.join(", "));
    if (s.scenario === "month-apart") await screenshot(page, "desktop", "desktop-ja-merged.png");
    if (s.scenario === "cleared") await screenshot(page, "desktop", "desktop-ja-merge-refused.png");
  });

test("merge: several files dropped, in the order they come", async ({ page, session, expect }) => {
  const dropped = scenario("any-order");
  await drop(page, session, filesOf(dropped));
  const problems = mergeProblems(await mergeShown(page, "the dropped merge"), dropped);
  expect("dropped", problems.length === 0, problems.join(", "));
});

test("merge: a year of weekly uploads", async ({ page, expect }) => {
  await choose(page, shared.weekly);
  const got = await mergeShown(page, "a year of weekly uploads");
  expect("merged", got.merge === "done" && got.uploads === 52 && got.rows.length > 357, `merge ${got.merge}, ${got.uploads} uploads, ${got.rows.length} rows`);
  const listed = await page.evaluate(() => [document.getElementById("uploads-box").open, document.getElementById("uploads-summary").textContent]);
  expect("the files' list closed, the merge near the top", listed[0] === false && listed[1] === texts.ja.merge.uploadsHeading(52), JSON.stringify(listed));
  await screenshot(page, "desktop", "desktop-ja-year.png");
});

test("merge: each file's own dates", async ({ page, expect }) => {
  const s = scenario("any-order");
  await choose(page, filesOf(s));
  await mergeShown(page, "the merge");
  const shown = await page.evaluate(() => [...document.querySelectorAll("#uploads > li")].map((item) => item.querySelector(".upload-range")?.textContent));
  const csvs = await page.evaluate(() => [...document.querySelectorAll("#uploads > li a.button")].filter((a) => a.type === "text/csv").length);
  expect("a few files listed open", await page.evaluate(() => document.getElementById("uploads-box").open), "the list is closed");
  const merged = fs.readFileSync(path.join(mergeDir, s.csv));
  expect("a date range for each file", shown.length === s.files.length && shown.every((range) => range && /^\d{4}\/\d\d\/\d\d/.test(range)) && new Set(shown).size === shown.length && csvs === s.files.length, JSON.stringify(shown));
  // Every range lies within the merged series.
  const rows = expectedRows(merged);
  const [first, last] = [rows[0][0], rows.at(-1)[0]];
  expect("within the merge", shown.every((range) => range.includes("/")) && shown.some((range) => range.startsWith(plain(texts.ja.range(first, "")).trim().slice(0, 10))), `${first}..${last}: ${JSON.stringify(shown)}`);
});

// A scenario's merge as the page's own modules make it, under node: the merge and each series'
// view. A series scenario's files are named by their paths within its folder.
function mergedInNode(s, dir = mergeDir) {
  const converter = new WebAssembly.Module(fs.readFileSync(path.join(path.dirname(path.resolve(pageFile)), "zurvodat.wasm")));
  return mergeOf(s.files.map((name) => {
    const bytes = new Uint8Array(fs.readFileSync(path.join(dir, s.scenario, name)));
    return convertContent(converter, dir === mergeDir ? path.basename(name) : name, { bytes, size: bytes.length });
  }));
}

test("merge: a cleared device's series apart, told with what the later upload holds", async ({ page, expect }) => {
  const s = scenario("cleared");
  await choose(page, filesOf(s));
  const got = await mergeShown(page, "the cleared device");
  const { views } = mergedInNode(s);
  const apart = views[1]?.series.apart;
  const told = apart && plain([texts.ja.merge.apart, texts.ja.sentenceGap, ...texts.ja.merge.reasons.cleared(apart.upload, apart.other, apart)]);
  expect("the reason", apart?.reason === "cleared" && apart.held && got.items[1]?.apart === told, `${apart?.reason}: ${got.items[1]?.apart}`);
});

test("merge: a copy read the same counts once", async ({ page, expect }) => {
  const s = scenario("twice");
  await choose(page, filesOf(s));
  await mergeShown(page, "the merge of copies");
  const copies = await page.evaluate(() => [...document.querySelectorAll("#merged-copies li")].map((item) => [...item.querySelectorAll("bdi")].map((name) => name.textContent)));
  const told = await page.evaluate(() => [...document.querySelectorAll("#merged-copies li")].map((item) => item.textContent));
  expect("the copies told", copies.length === 2 && told.every((text, index) => text === plain(texts.ja.merge.copy(copies[index][0], copies[index][1]))), JSON.stringify(told));
});

test("merge: the span buttons work on a merged series", async ({ page, expect }) => {
  await choose(page, filesOf(scenario("month-apart")));
  await mergeShown(page, "the merge");
  const all = (await drawnPoints(page)).length;
  await page.click('input[name="span"][value="week"]');
  const week = (await drawnPoints(page)).length;
  await page.click('input[name="span"][value="day"]');
  const day = (await drawnPoints(page)).length;
  expect("fewer points each time", day > 0 && day < week && week < all, `${day} in a day, ${week} in a week, ${all} in all`);
});

// The calendar times of the points drawn, by their rows' printed times.
const drawnTimes = (page) => page.evaluate(() => [...document.querySelectorAll("#plot [data-row]")].map((mark) => {
  const line = document.querySelector(`#rows tr[data-index="${mark.dataset.row}"]`);
  const [year, month, day, hour, minute, second] = line.cells[0].textContent.split(/[/ :]/).map(Number);
  return Date.UTC(year, month - 1, day, hour, minute, second);
}));

test("the span steps back and forth, by button and by key", async ({ page, expect }) => {
  await choose(page, filesOf(scenario("month-apart")));
  await mergeShown(page, "the merge");
  await page.click('input[name="span"][value="week"]');
  const newest = await drawnTimes(page);
  const forward = () => page.evaluate(() => document.getElementById("span-forward").disabled);
  expect("no step past the newest readings", await forward(), "the step forward is open");
  await page.click("#span-back");
  const earlier = await drawnTimes(page);
  expect("a week earlier", earlier.length > 0 && Math.max(...earlier) < Math.min(...newest), `${earlier.length} points, the latest ${Math.max(...earlier)} against ${Math.min(...newest)}`);
  await page.focus("#span-forward");
  await page.keyboard.press("Enter");
  const again = await drawnTimes(page);
  expect("back to the newest by keyboard", JSON.stringify(again) === JSON.stringify(newest) && (await forward()), `${again.length} points of ${newest.length}`);
  await page.evaluate(() => document.getElementById("plot").focus());
  await page.keyboard.press("PageUp");
  expect("Page Up on the plot steps back", JSON.stringify(await drawnTimes(page)) === JSON.stringify(earlier), "another window");
  const hidden = async () => page.evaluate(() => document.getElementById("span-back").getClientRects().length === 0);
  await page.click('input[name="span"][value="all"]');
  expect("no steps for the whole series", await hidden(), "the steps are shown");
});

test("merge: the readings left undated marked in the table and the plot", async ({ page, expect }) => {
  const s = seriesScenario("idle-month");
  await chooseFolder(page, path.join(seriesDir, s.scenario));
  const got = await mergeShown(page, "the merge with readings left undated");
  const undated = Number(got.gap) - Number(got.datedCount);
  expect("some of the gap undated", undated > 0 && got.gap === String(s.series[0].gap), `gap ${got.gap}, ${got.datedCount} dated`);
  const marks = await page.evaluate(() => [...document.querySelectorAll("#rows tbody tr.gap")].map((line) => ({
    before: line.previousElementSibling?.dataset.index, after: line.nextElementSibling?.dataset.index, text: line.textContent,
  })));
  expect("a line between the readings around the gap", marks.length > 0 && marks.every((mark) => Number(mark.after) === Number(mark.before) + 1), JSON.stringify(marks));
  const told = marks.map((mark) => mark.text);
  const total = told.reduce((sum, text) => sum + Number(text.match(/\d+/)[0]), 0);
  expect("the lines count the readings undated", total === undated && told.every((text) => text === texts.ja.gapRow(Number(text.match(/\d+/)[0]))), `${total} of ${undated}: ${JSON.stringify(told)}`);
  const bands = await page.evaluate(() => document.querySelectorAll("#plot rect.gap").length);
  expect("a band in the plot", bands === marks.length, `${bands} bands for ${marks.length} gaps`);
});

// The rows a series' CSV holds, and its first and last days as the page names them.
const csvRows = (bytes) => expectedRows(bytes);
const dayOf = (row) => row[0].split(" ")[0];
const sameList = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// What the table shows: the printed rows, and the dated rows' marks in the fourth column.
const tableShown = (page) => page.evaluate(() => ({
  dated: [...document.querySelectorAll("#rows tbody tr.dated")].map((tr) => tr.cells[3]?.textContent),
  undatedMarks: [...document.querySelectorAll("#rows tbody tr:not(.dated):not(.gap)")].filter((tr) => tr.cells[3]?.textContent).length,
  times: [...document.querySelectorAll("#rows tbody tr:not(.gap)")].map((tr) => tr.cells[0].textContent),
  points: document.querySelectorAll("#plot .point.dated").length,
  legend: document.getElementById("legend-dated").getClientRects().length > 0,
}));

// A sheet's cells in its fourth column, the heading's among them, as the stored bytes hold them.
const fourthColumnCells = (sheet) => (sheet.toString("latin1").match(/<c r="D\d+"/g) ?? []).length;

test("series: two devices' uploads in dated subfolders, through the folder input", async ({ page, expect }) => {
  const s = seriesScenario("two-sites-monthly");
  await chooseFolder(page, path.join(seriesDir, s.scenario));
  const got = await mergeShown(page, "two devices' uploads");
  const shown = await page.evaluate(() => ({
    names: [...document.querySelectorAll("#uploads > li")].map((item) => item.querySelector("bdi").textContent),
    skipped: [...document.querySelectorAll("#skipped li")].map((item) => item.textContent),
    skippedLabel: document.getElementById("skipped-label").textContent,
  }));
  expect("each upload named by its path within the folder", sameList([...shown.names].sort(), [...s.files].sort()), JSON.stringify(shown.names));
  const others = fs.readdirSync(path.join(seriesDir, s.scenario)).filter((name) => !fs.statSync(path.join(seriesDir, s.scenario, name)).isDirectory());
  expect("the other files listed as skipped", sameList([...shown.skipped].sort(), others.sort()) && shown.skippedLabel === texts.ja.folder.skipped(others.length), JSON.stringify(shown));
  expect("two series, not a refusal", got.merge === "done" && got.series === "2" && got.items.length === 2, `merge ${got.merge}, ${got.series} series: ${got.mergeMessage}`);
  const { views } = mergedInNode(s, seriesDir);
  const sum = (field) => got.items.reduce((total, item) => total + Number(item[field]), 0);
  expect("the gap and the dated over every series", got.gap === String(sum("gap")) && got.datedCount === String(sum("dated")) && sum("dated") > 0, `gap ${got.gap}, dated ${got.datedCount}`);
  for (const [index, expected] of s.series.entries()) {
    const item = got.items[index] ?? {};
    const csv = fs.readFileSync(path.join(seriesDir, expected.csv));
    const rows = csvRows(csv);
    const counts = [item.uploads, item.readings, item.gap].map(Number);
    expect(`series ${index + 1}'s counts`, sameList(counts, [expected.uploads, expected.readings, expected.gap]), `${JSON.stringify(counts)}, not ${JSON.stringify(expected)}`);
    // Uploads on the 10th of each month: most of what no upload printed is dated.
    expect(`series ${index + 1}: most of the gap dated`, Number(item.dated) * 2 > expected.gap, `${item.dated} of ${expected.gap} dated`);
    expect(`series ${index + 1}'s CSV: each reading once, as the earliest upload printed it`, item.csv?.equals(csv), `${item.csv?.length} bytes, not ${csv.length}`);
    expect(`series ${index + 1}'s name`, item.name === texts.ja.merge.seriesName(index + 1, dayOf(rows[0]), dayOf(rows.at(-1)), expected.uploads), item.name);
    expect(`series ${index + 1}'s sheet marks its dated readings`, item.sheet && fourthColumnCells(item.sheet) === Number(item.dated) + 1, `${item.sheet && fourthColumnCells(item.sheet)} cells for ${item.dated} dated`);
    const apart = views[index].series.apart;
    expect(`series ${index + 1}'s reason to be apart`, item.apart === (apart ? apartText(texts.ja, apart) : null) && (index === 0 || apart?.reason === "device"), item.apart);
    if (index > 0) {
      await page.click(`[data-series-index="${index + 1}"] button.show-series`);
      const focused = await page.evaluate(() => document.activeElement.closest("[data-series-index]")?.dataset.seriesIndex);
      expect(`series ${index + 1}'s button keeps the focus`, focused === String(index + 1), `focus in ${focused}`);
    }
    const table = await tableShown(page);
    const printed = (await result(page, `series ${index + 1} shown`)).rows;
    expect(`series ${index + 1} in the table`, sameList(printed, rows), `${printed.length} printed rows shown, not ${rows.length}`);
    expect(`series ${index + 1}'s dated readings marked`, table.dated.length === Number(item.dated) && table.dated.every((mark) => mark === texts.ja.datingMark) && table.undatedMarks === 0 && table.points === table.dated.length && table.legend, JSON.stringify({ ...table, times: table.times.length }));
    // The device's times never run backwards, and a dated reading lies between the ones around it.
    expect(`series ${index + 1} in the device's order`, !stepsBack(table.times.map((time) => [time])), "a row steps back");
  }
  const ja = texts.ja;
  const dating = { heading: ja.datingHeading, mark: ja.datingMark };
  const archive = archiveOf(views.map(({ rows, series }) => ({ rows, uploads: series.uploads.length, readings: series.printed, gap: series.gap, dated: series.dated })), {
    headings: [ja.columnTime, ja.columnCode, ja.columnLevel], dating, listName: ja.archiveList, listHeadings: ja.archiveHeadings,
  });
  const names = [ja.archiveList, ...views.map(({ rows }) => seriesSheetName(rows))];
  const archiveText = got.archive?.toString("utf8") ?? "";
  expect("the archive: a sheet listing the series, then one for each", got.archive?.equals(Buffer.from(archive)) && names.every((name) => archiveText.includes(`name="${name}`)), `${got.archive?.length} bytes; ${names.join(", ")}`);
  await page.click('[data-series-index="1"] button.show-series');
  await screenshot(page, "desktop", "desktop-ja-series.png");
  await page.click('button[data-language="en"]');
  const name = await page.evaluate(() => document.querySelector('[data-series-index="2"] h4').textContent);
  const second = csvRows(fs.readFileSync(path.join(seriesDir, s.series[1].csv)));
  expect("the series named in English", name === texts.en.merge.seriesName(2, dayOf(second[0]), dayOf(second.at(-1)), s.series[1].uploads), name);
  await screenshot(page, "desktop", "desktop-en-series.png");
  // A phone's screen is a fresh page, where the folder is chosen again.
  await page.setViewport(screens.phone);
  await chooseFolder(page, path.join(seriesDir, s.scenario));
  await mergeShown(page, "two devices' uploads on a phone");
  const overflow = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  expect("no sideways scrolling at phone width", overflow[0] <= overflow[1], `${overflow[0]} px in ${overflow[1]}`);
  const small = await smallTouchTargets(page);
  expect("every control a finger's size", small.length === 0, small.join(", "));
  await screenshot(page, "phone", "phone-en-series.png");
});

// The page served from loopback, where every browser opens a dropped folder.
async function servedPage() {
  const html = fs.readFileSync(pageFile);
  const server = http.createServer((request, response) => {
    response.setHeader("Content-Type", "text/html; charset=utf-8");
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

test("series: a folder dropped is read whole, each upload by its path within it", async ({ page, session, expect }) => {
  const { server, url } = await servedPage();
  try {
    await load(page, url, "the page from loopback");
    const s = seriesScenario("weekly-cleared");
    await drop(page, session, [path.join(seriesDir, s.scenario)]);
    const got = await mergeShown(page, "the dropped folder");
    const names = await page.evaluate(() => [...document.querySelectorAll("#uploads > li")].map((item) => item.querySelector("bdi").textContent));
    expect("every upload, by its path", sameList([...names].sort(), [...new Set(s.files)].sort()), JSON.stringify(names));
    expect("the series and the empty upload", got.series === String(s.series.length) && sameList(got.empty, s.empty.map((name) => plain(texts.ja.merge.empty(name)))), `${got.series} series, empty ${JSON.stringify(got.empty)}`);
    for (const [index, expected] of s.series.entries())
      expect(`series ${index + 1}'s CSV`, got.items[index]?.csv?.equals(fs.readFileSync(path.join(seriesDir, expected.csv))), "differs");
  } finally {
    server.close();
  }
});

test("series: a folder with no upload told as such, its files listed", async ({ page, expect }) => {
  const folder = path.dirname(fileIn("no uploads", "readme.txt"));
  fs.writeFileSync(path.join(folder, "readme.txt"), "not a log");
  await chooseFolder(page, folder);
  const shown = await result(page, "the folder with no upload");
  const skipped = await page.evaluate(() => [...document.querySelectorAll("#skipped li")].map((item) => item.textContent));
  expect("no upload, the file skipped", shown.state === "failed" && shown.summary === texts.ja.folder.none && sameList(skipped, ["readme.txt"]), `${shown.state}: ${shown.summary}, ${JSON.stringify(skipped)}`);
});

test("series: every .dat in any letter case is an upload, and either input replaces the whole choice", async ({ page, expect }) => {
  const s = seriesScenario("idle-month");
  const [first, second] = s.files.map((name) => path.join(seriesDir, s.scenario, name));
  const folder = path.dirname(path.dirname(fileIn("letters", "a", "x")));
  fs.copyFileSync(first, fileIn("letters", "2027-01", "TELK.DAT"));
  fs.copyFileSync(second, fileIn("letters", "2027-03", "telk.Dat"));
  fs.writeFileSync(fileIn("letters", "2027-03", "telk.dat.txt"), "not a log");
  await chooseFolder(page, folder);
  const got = await mergeShown(page, "the folder of two uploads");
  const names = await page.evaluate(() => [...document.querySelectorAll("#uploads > li bdi")].map((name) => name.textContent));
  const skipped = await page.evaluate(() => [...document.querySelectorAll("#skipped li")].map((item) => item.textContent));
  expect("both letter cases read, the other file skipped", sameList([...names].sort(), ["2027-01/TELK.DAT", "2027-03/telk.Dat"]) && sameList(skipped, ["2027-03/telk.dat.txt"]) && got.series === "1", `${JSON.stringify(names)}, skipped ${JSON.stringify(skipped)}`);
  expect("one series: no list of series, and its own gap told", got.items.length === 1 && (await page.evaluate(() => document.getElementById("series").hidden)), `${got.items.length} items`);
  await choose(page, [shared.example.file]);
  const problems = compare(await result(page, "a file chosen after the folder"), shared.example);
  const [files, folders] = await page.evaluate(() => ["file", "folder"].map((id) => document.getElementById(id).files.length));
  expect("the file replaces the folder", problems.length === 0 && folders === 0 && files === 1, `${problems.join(", ")}; ${files} files, ${folders} in the folder input`);
  await chooseFolder(page, folder);
  await mergeShown(page, "the folder again");
  const [filesAfter, uploads] = await page.evaluate(() => [document.getElementById("file").files.length, document.querySelectorAll("#uploads > li").length]);
  expect("the folder replaces the file", filesAfter === 0 && uploads === 2, `${filesAfter} files, ${uploads} uploads`);
});

test("merge: downloads at the table's end and at the top give the merged series", async ({ page, expect }) => {
  const s = scenario("month-apart");
  await choose(page, filesOf(s));
  await mergeShown(page, "the merge");
  const csv = fs.readFileSync(path.join(mergeDir, s.csv));
  const end = await page.evaluate(() => document.getElementById("download-end").getClientRects().length > 0);
  const bytes = await linkBytes(page, "#download-end", "text/csv");
  expect("#download-end shown, with the merged rows", end && bytes && bytes.equals(csv), `shown ${end}, ${bytes?.length} bytes`);
});

test("hovering the plot picks the reading under the pointer and leaves the page where it is", async ({ page, expect }) => {
  await choose(page, shared.weekly);
  await mergeShown(page, "a year of weekly uploads");
  await page.click('input[name="span"][value="week"]');
  await page.evaluate(() => document.getElementById("plot").scrollIntoView());
  // Points with no other near them, so that the one under the pointer is the nearest.
  const apart = await page.evaluate(() => {
    const places = [...document.querySelectorAll("#plot [data-row]")].map((mark) => {
      const box = mark.getBoundingClientRect();
      return { index: Number(mark.dataset.row), x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    return places.filter((one) => places.every((other) => other === one || Math.hypot(other.x - one.x, other.y - one.y) > 8)).map((one) => one.index);
  });
  expect("points apart to hover", apart.length >= 3, `${apart.length} points apart`);
  for (const index of [apart[0], apart[Math.floor(apart.length / 2)], apart.at(-1)]) {
    const place = await pointOnScreen(page, index);
    const before = await page.evaluate(() => window.scrollY);
    await page.mouse.move(place.x, place.y);
    const picked = await selectedRow(page);
    const after = await page.evaluate(() => window.scrollY);
    expect(`point ${index}`, picked.index === index && after === before, `picked ${picked.index}, the page scrolled from ${before} to ${after}`);
  }
});

test("a choice by keyboard brings its row into the table's view", async ({ page, expect }) => {
  await choose(page, shared.weekly);
  await mergeShown(page, "a year of weekly uploads");
  await page.evaluate(() => document.getElementById("plot").focus());
  for (const key of ["End", "Home", "End"]) {
    await page.keyboard.press(key);
    const inView = await waitFor(page, () => {
      const row = document.querySelector("#rows tr.selected").getBoundingClientRect();
      const box = document.querySelector(".table-scroll").getBoundingClientRect();
      return row.top >= box.top && row.bottom <= box.bottom + 1;
    }, `${key}: the row in sight`).then(() => true, () => false);
    expect(`${key}: the row in sight`, inView, "the row is out of the table's view");
  }
});

test("a long series keeps every row in the page, and for screen readers", async ({ page, expect }) => {
  await choose(page, shared.weekly);
  const got = await mergeShown(page, "a year of weekly uploads");
  const expected = expectedRows(got.mergedBytes);
  expect("every row, in order", JSON.stringify(got.rows) === JSON.stringify(expected), `${got.rows.length} rows of ${expected.length}`);
  const session = await page.createCDPSession();
  await session.send("Accessibility.enable");
  const { nodes } = await session.send("Accessibility.getFullAXTree");
  const told = new Set(nodes.filter((node) => ["row", "cell"].includes(node.role?.value)).map((node) => node.name?.value ?? ""));
  const untold = expected.filter((row) => ![...told].some((name) => name.startsWith(row[0])));
  expect("every row's time told to screen readers", untold.length === 0, `${untold.length} rows untold, the first ${untold[0]}`);
  await session.detach();
});

test("the plot and the table, by mouse and keyboard", async ({ page, expect }) => {
  const { example } = shared;
  await choose(page, [example.file]);
  await result(page, "the example");
  const rows = expectedRows(example.out);
  expect("every point where its time puts it", (await pointsOffTheirTimes(page)) === 0, "points off their times");
  await page.evaluate(() => document.getElementById("plot").focus());
  await page.keyboard.press("End");
  let picked = await selectedRow(page);
  expect("End on the plot picks the newest row", picked.index === rows.length - 1 && picked.point === texts.ja.point(readRowOf(rows.at(-1))), `picked ${JSON.stringify(picked)}`);
  await page.keyboard.press("ArrowLeft");
  picked = await selectedRow(page);
  expect("an arrow key steps to the row before", picked.index === rows.length - 2 && near(picked.cursor, picked.at), `picked ${JSON.stringify(picked)}`);
  await clickLine(page, 2);
  picked = await selectedRow(page);
  expect("a row clicked selects its point", picked.index === 1 && near(picked.cursor, picked.at), `picked ${JSON.stringify(picked)}`);
  await page.focus("#rows tbody tr:nth-child(2)");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  expect("Enter on a row selects it", (await selectedRow(page)).index === 2, "Enter did not select the next row");
  const place = await pointOnScreen(page, 0);
  await page.mouse.click(place.x, place.y);
  expect("a point clicked selects its row", (await selectedRow(page)).index === 0, "the first point did not select the first row");
  await page.click('[data-language="en"]');
  picked = await selectedRow(page);
  expect("the selection kept through a change of language", picked.index === 0 && picked.point === texts.en.point(readRowOf(rows[0])), `picked ${JSON.stringify(picked)}`);
  await page.click('[data-language="ja"]');
  const all = (await drawnPoints(page)).length;
  await page.focus('input[name="span"][value="all"]');
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  const day = (await drawnPoints(page)).length;
  const checked = await page.evaluate(() => document.querySelector('input[name="span"]:checked').value);
  expect("a day's span chosen by keyboard", checked === "day" && day > 0 && day < all, `span ${checked}: ${day} of ${all} points`);
  await screenshot(page, "desktop", "desktop-ja-done.png");
});

// A row of the table as the page's texts take one.
const readRowOf = ([time, code, level]) => ({ time, code, level: Number(level) });

test("a row chosen outside the span brings its day into the plot", async ({ page, expect }) => {
  await choose(page, filesOf(scenario("month-apart")));
  await mergeShown(page, "the merge");
  await page.click('input[name="span"][value="day"]');
  const shownBefore = await drawnPoints(page);
  await clickLine(page, 1);
  const picked = await selectedRow(page);
  const shownAfter = await drawnPoints(page);
  expect("the first row's point drawn, with the cursor on it", !shownBefore.includes(0) && shownAfter.includes(0) && near(picked.cursor, picked.at), `before ${shownBefore.length} points, after ${JSON.stringify(shownAfter.slice(0, 5))}, cursor ${picked.cursor}`);
});

test("the next file opens on its own newest readings, nothing chosen", async ({ page, expect }) => {
  const { example } = shared;
  await choose(page, filesOf(scenario("month-apart")));
  await mergeShown(page, "the merge");
  await page.click('input[name="span"][value="day"]');
  await clickLine(page, 1);
  await choose(page, [example.file]);
  await result(page, "the next file");
  const picked = await selectedRow(page);
  const rows = expectedRows(example.out);
  const points = await drawnPoints(page);
  expect("nothing chosen", picked.index === -1 && picked.point === texts.ja.plotHint && picked.cursor === null, JSON.stringify(picked));
  expect("its newest reading drawn", points.includes(rows.length - 1), `points ${JSON.stringify(points)}`);
});

test("a download gives its bytes when used, and is saved under the rows' dates", async ({ browser, page, context, expect }) => {
  const { example } = shared;
  await choose(page, [example.file]);
  const shown = await result(page, "the example");
  const before = await page.evaluate(() => document.getElementById("download").getAttribute("href"));
  expect("no bytes before the link is used", !before.startsWith("data:"), `href ${before.slice(0, 40)}`);
  const downloads = path.join(work, "downloads");
  const browserSession = await browser.target().createCDPSession();
  await browserSession.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true, browserContextId: context.id });
  const finished = new Promise((resolve) => browserSession.on("Browser.downloadProgress", (event) => { if (event.state !== "inProgress") resolve(event.state); }));
  await page.click("#download");
  const state = await within(finished, 10000, `the download of ${shown.download.name}`);
  const saved = path.join(downloads, shown.download.name);
  expect(`saved as ${shown.download.name}`, state === "completed" && fs.existsSync(saved) && fs.readFileSync(saved).equals(example.out), `download ${state}`);
  await browserSession.detach();
});

test("print shows no controls and repeats the table's heading", async ({ page, expect }) => {
  await choose(page, [shared.example.file]);
  await result(page, "the example");
  await page.emulateMediaType("print");
  const printed = await page.evaluate(() => ({
    controls: [".choose", ".languages", ".download", ".spans", "#download-end"].filter((s) => document.querySelector(s).getClientRects().length > 0),
    heading: getComputedStyle(document.querySelector("#rows thead")).display,
  }));
  expect("the report", printed.controls.length === 0 && printed.heading === "table-header-group", JSON.stringify(printed));
  const pdf = await page.pdf({ format: "A4", printBackground: true });
  fs.writeFileSync(path.join(work, "printed-ja.pdf"), pdf);
  const pages = (Buffer.from(pdf).toString("latin1").match(/\/Type\s*\/Page[^s]/g) || []).length;
  const printedRows = expectedRows(shared.example.out).length;
  console.log(`print: ${pages} pages for ${printedRows} rows, in ${path.join(work, "printed-ja.pdf")}`);
  // A few rows fit on one sheet: no blank sheet after them, no break inside the report.
  expect(`print puts the example's ${printedRows} rows on one A4 page`, pages === 1, `${pages} pages`);
});

test("the warning reads in print from a dark scheme", async ({ page, expect }) => {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await choose(page, [shared.backwards.file]);
  await result(page, "the upload on the 31st");
  await page.emulateMediaType("print");
  const colours = await page.evaluate(() => {
    const style = getComputedStyle(document.querySelector("[data-warning] p"));
    const box = getComputedStyle(document.querySelector("[data-warning]"));
    return [style.color, box.backgroundColor].map((colour) => colour.match(/\d+/g).slice(0, 3).map(Number));
  });
  const light = (channels) => channels.reduce((sum, c) => sum + c, 0) / 3;
  expect("dark ink on light paper", light(colours[0]) < 96 && light(colours[1]) > 192, JSON.stringify(colours));
});

test("a dark scheme when the system asks for one", async ({ page, expect }) => {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await choose(page, [shared.backwards.file]);
  await result(page, "the upload on the 31st");
  const background = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  const channels = background.match(/\d+/g).slice(0, 3).map(Number);
  expect("dark", channels.every((c) => c < 64), `background ${background}`);
  await screenshot(page, "desktop", "desktop-ja-dark.png");
});

test("the language chosen kept for the next visit", async ({ page, expect }) => {
  await page.click('[data-language="en"]');
  await load(page, pageUrl, "the page again");
  expect("English again", (await page.evaluate(() => document.documentElement.lang)) === "en", "back to Japanese after a reload");
});

test("no request leaves the page", async ({ page, expect, outside }) => {
  const listener = await answeringServer();
  try {
    await choose(page, [shared.example.file]);
    await result(page, "the example");
    const blocked = await page.evaluate((url) => fetch(url).then(() => false, () => true), listener.url);
    expect("requests", outside.length === 0, outside.join(", "));
    expect("a fetch refused", blocked && listener.asked.length === 0, `asked for ${listener.asked.join(", ")}`);
  } finally {
    listener.server.close();
  }
}, { refusing: true });

test("English at phone width", async ({ page, expect }) => {
  const { example, refused } = shared;
  expect("English when preferred", (await page.evaluate(() => document.documentElement.lang)) === "en", "not in English");
  await page.setViewport(screens.phone);
  await choose(page, [example.file]);
  await result(page, "the example in English");
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  expect("no sideways scrolling", !overflow, "the page is wider than the phone");
  const small = await smallTouchTargets(page);
  expect("touch targets", small.length === 0, small.join(", "));
  await screenshot(page, "phone", "phone-en-done.png");
  await choose(page, [refused.file]);
  await result(page, "the refused file in English");
  await screenshot(page, "phone", "phone-en-refused.png");
  await page.click('[data-language="ja"]');
  const switched = await page.evaluate(() => [document.documentElement.lang, document.getElementById("explanation").textContent]);
  expect("the switch to Japanese", switched[0] === "ja" && switched[1] === explanationOf(refused.err), `shown ${switched}`);
  await screenshot(page, "phone", "phone-ja-refused.png");
}, { language: "en-US,en" });

test("the merge at phone width", async ({ page, expect }) => {
  await page.setViewport(screens.phone);
  await choose(page, filesOf(scenario("month-apart")));
  await mergeShown(page, "the merge");
  const overflow = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  expect("no sideways scrolling", overflow[0] <= overflow[1], `${overflow[0]} px in ${overflow[1]}`);
  // Each date with its time, and each file's name, on one line.
  const broken = await page.evaluate(() => {
    const lines = (node, from, to) => {
      const range = document.createRange();
      range.setStart(node, from);
      range.setEnd(node, to);
      return new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size;
    };
    const found = [];
    for (const element of document.querySelectorAll("#range, .upload-range")) {
      const text = element.firstChild;
      for (const match of text.textContent.matchAll(/\d{4}\/\d\d\/\d\d\s\d\d:\d\d:\d\d/g))
        if (lines(text, match.index, match.index + match[0].length) > 1) found.push(match[0]);
    }
    for (const name of document.querySelectorAll("#uploads bdi")) if (lines(name.firstChild, 0, name.textContent.length) > 1) found.push(name.textContent);
    return found;
  });
  expect("dates and names whole", broken.length === 0, `broken: ${broken.join(", ")}`);
  await screenshot(page, "phone", "phone-ja-merged.png");
});

// What the page explains of the program's words, as texts.js has it.
const explanationOf = (err) => texts.ja.explain[err.replace(/\r\n$/, "").replace(/^[^:]*: /, "")] || texts.ja.explain.other;

// Runs one test on a fresh page; whatever goes wrong is its own failure.
async function runTest(browser, { name, body, language = "ja,en", refusing = false }) {
  const problems = [];
  const expect = (label, holds, problem) => { if (!holds) problems.push(`${label}: ${problem}`); };
  let context = null;
  try {
    const opened = await openPage(browser, pageUrl, language);
    context = opened.context;
    const { page } = opened;
    await page.setViewport(screens.desktop);
    const outside = [];
    page.on("request", (request) => {
      // The page itself, and the downloads it makes of its own bytes, are not requests out.
      if (request.url() !== pageUrl && !request.url().startsWith("data:")) outside.push(request.url());
    });
    page.on("pageerror", (error) => problems.push(`the page: ${error.message}`));
    page.on("console", (message) => {
      // A test that tries a request out expects the policy's word on it.
      if (message.type() === "error" && !(refusing && message.text().includes("Content Security Policy"))) problems.push(`the console: ${message.text()}`);
    });
    await within(body({ ...opened, browser, expect, outside }), testLimit, name);
  } catch (error) {
    problems.push(error.message);
  } finally {
    if (context) await within(context.close(), testLimit, `the end of ${name}`).catch(() => {});
  }
  report.check(name, problems);
}

async function main() {
  setUp();
  const { browser, close } = await launch(chromium);
  try {
    for (const one of tests) await runTest(browser, one);
  } finally {
    await close();
  }
}

const guard = setTimeout(() => {
  console.log(`FAIL the browser test did not end within ${wholeRunLimit} ms`);
  process.exit(1);
}, wholeRunLimit);
main().then(
  () => {
    clearTimeout(guard);
    console.log(`browser: ${report.failures === 0 ? `all ${tests.length} passed` : `${report.failures} of ${tests.length} failed`}`);
    process.exit(report.failures === 0 ? 0 : 1);
  },
  (error) => {
    clearTimeout(guard);
    console.log(`FAIL ${error.stack || error.message}`);
    process.exit(1);
  },
);
