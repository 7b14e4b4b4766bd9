// Opens the page from disk in headless Chromium and uses it as a user would: every case of the
// end-to-end table that a page can be given (the convert switch and a file) is chosen on the
// file input under one of several names, and one is dropped on the page; each must end in the
// program's state, message, rows and download bytes, with the reference date and the backwards
// warning where they belong. Then the plot, the table and the controls by mouse and keyboard,
// the names a file can have, a folder, print, the dark scheme and the phone. No request may
// leave the page. Several uploads of a simulated device, chosen or dropped together, must merge
// as their scenario says (MERGE_DIR, from tests/web/device.js). Leaves screenshots and a
// printed report in WORK_DIR, to be looked at.
//   node browser_test.js CHROMIUM PAGE.html CASES_DIR MERGE_DIR WORK_DIR
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { choose, dataBytes, drop, launch, load, openPage, result, waitFor, within } from "./browser.js";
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
const names = ["zurvo.dat", "ZURVO.DAT", "telk.dat"];
const convertSwitches = ["-c", "-C", "/c", "/C"];
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;
const sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const smallestTouchTarget = 44;
const screens = {
  desktop: { width: 1200, height: 900, deviceScaleFactor: 1, isMobile: false },
  phone: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

const report = reporter();
const { check } = report;
const expect = (label, holds, problem) => check(label, holds ? [] : [problem]);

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
    const bytes = dataBytes(got.download.href, "text/csv");
    if (!bytes || !bytes.equals(expected.out)) problems.push("the download's bytes differ from the program's output");
    if (!got.download.shown || !got.sheet.shown) problems.push("the downloads are not shown");
    const sheet = dataBytes(got.sheet.href, sheetType);
    if (!sheet || sheet.subarray(0, 2).toString("latin1") !== "PK") problems.push("no .xlsx to download");
    const [first, last] = [rows[0], rows.at(-1)].map(([time]) => time.split(" ")[0].replace(/\D/g, ""));
    if (got.download.name !== `zurvo-${first}-${last}.csv` || got.sheet.name !== `zurvo-${first}-${last}.xlsx`)
      problems.push(`downloads named ${got.download.name} and ${got.sheet.name}`);
  } else if (got.download.href !== null || got.download.shown || got.sheet.shown) problems.push("a download is offered with no rows");
  if (expected.status === 0) {
    // The header's reference date as the rows of its month print theirs.
    const [day, month, year] = [35, 36, 37].map((at) => expected.log[at]);
    const date = `${String(1996 + year).padStart(4, "0")}/${String(month).padStart(2, "0")}/${String(day).padStart(2, "0")}`;
    if (!got.reference.includes(date)) problems.push(`reference ${JSON.stringify(got.reference)} without ${date}`);
  }
  if (got.backwards !== (stepsBack(rows) ? 1 : 0)) problems.push(`${got.backwards} backwards warnings`);
  if (got.inputs !== 1) problems.push(`${got.inputs} file inputs`);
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
function agreesWithDownload(got) {
  const problems = [];
  const out = dataBytes(got.download.href, "text/csv") ?? Buffer.alloc(0);
  const rows = expectedRows(out);
  if (got.state !== "done") problems.push(`state ${got.state}: ${got.message}`);
  if (JSON.stringify(got.rows) !== JSON.stringify(rows)) problems.push(`${got.rows.length} rows shown, ${rows.length} in the download`);
  if (!got.summary.includes(`：${rows.length}件`)) problems.push(`summary ${got.summary}`);
  if (got.backwards !== (stepsBack(rows) ? 1 : 0)) problems.push(`${got.backwards} backwards warnings`);
  return problems;
}

// What the page shows once several files are read: the merge's state and gap, its message,
// the merged download and each file's own result.
async function mergeShown(page, what) {
  await waitFor(page, () => document.getElementById("merged").dataset.merge !== undefined && document.documentElement.dataset.state === "done", what);
  const shown = await result(page, what);
  return {
    ...shown,
    ...(await page.evaluate(() => {
      const merged = document.getElementById("merged");
      const download = document.getElementById("merged-download");
      return {
        merge: merged.dataset.merge, gap: merged.dataset.gap, mergeMessage: document.getElementById("merged-message").textContent,
        merged: { href: download.getAttribute("href"), name: download.getAttribute("download"), shown: download.getClientRects().length > 0 },
        uploads: document.querySelectorAll("#uploads > li").length,
        multiple: document.querySelectorAll("input[type=file][multiple]").length,
      };
    })),
  };
}

function mergeProblems(got, scenario) {
  const problems = [];
  if (got.multiple !== 1) problems.push("no input that takes several files");
  if (got.merge !== scenario.merge) problems.push(`merge ${got.merge}: ${got.mergeMessage}`);
  if (got.uploads !== scenario.files.length) problems.push(`${got.uploads} results for ${scenario.files.length} files`);
  if (scenario.merge === "done") {
    const csv = fs.readFileSync(path.join(mergeDir, scenario.csv));
    if (got.gap !== String(scenario.gap)) problems.push(`gap ${got.gap}, not ${scenario.gap}`);
    const bytes = dataBytes(got.merged.href, "text/csv");
    if (!bytes || !bytes.equals(csv) || !got.merged.shown) problems.push("the merged download differs from the scenario's series");
    if (JSON.stringify(got.rows) !== JSON.stringify(expectedRows(csv))) problems.push(`${got.rows.length} rows shown, not the merged series`);
    const [first, last] = [0, -1].map((at) => expectedRows(csv).at(at)[0].split(" ")[0].replace(/\D/g, ""));
    if (got.merged.name !== `zurvo-${first}-${last}.csv`) problems.push(`merged download named ${got.merged.name}`);
  } else {
    if (!got.mergeMessage.includes(scenario.upload)) problems.push(`the refusal does not name ${scenario.upload}: ${got.mergeMessage}`);
    if (got.merged.shown || got.merged.href) problems.push("a merged download for a refused merge");
  }
  return problems;
}

async function tryMerges(page, session) {
  const scenarios = JSON.parse(fs.readFileSync(path.join(mergeDir, "index.json"), "utf8"));
  if (scenarios.length === 0) throw new Error(`no merge scenarios in ${mergeDir}`);
  for (const scenario of scenarios) {
    const files = scenario.files.map((file) => path.join(mergeDir, scenario.scenario, file));
    await choose(page, files);
    check(`merge: ${scenario.title}`, mergeProblems(await mergeShown(page, `the merge of ${scenario.scenario}`), scenario));
  }
  // A drop takes several files too, in the order they come.
  const dropped = scenarios.find((scenario) => scenario.scenario === "any-order");
  await drop(page, session, dropped.files.map((file) => path.join(mergeDir, dropped.scenario, file)));
  check("merge: several files dropped", mergeProblems(await mergeShown(page, "the dropped merge"), dropped));
  await screenshot(page, "desktop", "desktop-ja-merged.png");
  const refused = scenarios.find((scenario) => scenario.merge === "refused");
  await choose(page, refused.files.map((file) => path.join(mergeDir, refused.scenario, file)));
  await mergeShown(page, "a refused merge");
  await screenshot(page, "desktop", "desktop-ja-merge-refused.png");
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

const selectedRow = (page) => page.evaluate(() => {
  const row = document.querySelector("#rows tr.selected");
  const cursor = document.querySelector("#plot .cursor");
  return { index: row ? row.sectionRowIndex : -1, point: document.getElementById("point").textContent, cursor: cursor && cursor.getAttribute("visibility") === "visible" ? Number(cursor.getAttribute("cx")) : null };
});
const pointX = (page, index) => page.evaluate((i) => {
  const mark = document.querySelector(`#plot [data-row="${i}"]`);
  if (!mark) return null;
  const box = mark.getBBox();
  return box.x + box.width / 2;
}, index);

const near = (a, b) => a !== null && b !== null && Math.abs(a - b) < 0.01;

async function tryThePlotAndTable(page, example) {
  const rows = expectedRows(example.out);
  check("every point where its time puts it", (await pointsOffTheirTimes(page)) === 0 ? [] : ["points off their times"]);
  // The keyboard alone: the plot takes focus and the arrow keys pick a point and its row.
  await page.evaluate(() => document.getElementById("plot").focus());
  await page.keyboard.press("End");
  let picked = await selectedRow(page);
  expect("End on the plot picks the newest row", picked.index === rows.length - 1 && picked.point.includes(rows.at(-1)[0]), `picked ${JSON.stringify(picked)}`);
  await page.keyboard.press("ArrowLeft");
  picked = await selectedRow(page);
  expect("an arrow key steps to the row before", picked.index === rows.length - 2 && near(picked.cursor, await pointX(page, rows.length - 2)), `picked ${JSON.stringify(picked)}`);
  // A table row chosen by click puts the cursor on its point; a point clicked selects its row.
  await page.click("#rows tbody tr:nth-child(2)");
  picked = await selectedRow(page);
  expect("a row clicked selects its point", picked.index === 1 && near(picked.cursor, await pointX(page, 1)), `picked ${JSON.stringify(picked)}`);
  await page.focus("#rows tbody tr:nth-child(2)");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  expect("Enter on a row selects it", (await selectedRow(page)).index === 2, "Enter did not select the next row");
  const place = await page.evaluate(() => {
    const mark = document.querySelector('#plot [data-row="0"]');
    const box = mark.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  await page.mouse.click(place.x, place.y);
  expect("a point clicked selects its row", (await selectedRow(page)).index === 0, "the first point did not select the first row");
  // The selection outlives a change of language.
  await page.click('[data-language="en"]');
  picked = await selectedRow(page);
  expect("the selection kept through a change of language", picked.index === 0 && picked.point.includes("code"), `picked ${JSON.stringify(picked)}`);
  await page.click('[data-language="ja"]');
  // The span by keyboard: from everything to a week, then a day; fewer points each time.
  const drawn = () => page.evaluate(() => document.querySelectorAll("#plot [data-row]").length);
  const all = await drawn();
  await page.focus('input[name="span"][value="all"]');
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  const day = await drawn();
  const checked = await page.evaluate(() => document.querySelector('input[name="span"]:checked').value);
  expect("a day's span chosen by keyboard", checked === "day" && day > 0 && day < all, `span ${checked}: ${day} of ${all} points`);
  await page.click('input[name="span"][value="all"]');
}

async function tryNames(page, session, example, refused) {
  // A file's name is shown as text, whatever it holds, and apart from the words beside it.
  const markup = path.join(work, "files", "<img src=x onerror=alert(1)>.dat");
  fs.copyFileSync(example.file, markup);
  await choose(page, [markup]);
  await result(page, "the file named as markup");
  const elements = await page.evaluate(() => [document.querySelectorAll(".status img, .status script").length, document.querySelector("#summary bdi")?.textContent]);
  expect("a file name that looks like markup stays text", elements[0] === 0 && elements[1] === path.basename(markup), `shown ${JSON.stringify(elements)}`);
  const reversing = path.join(work, "files", "\u202Eevil.dat");
  fs.copyFileSync(example.file, reversing);
  await choose(page, [reversing]);
  await result(page, "the file named with a right-to-left override");
  const isolated = await page.evaluate(() => {
    const summary = document.getElementById("summary");
    return [summary.querySelector("bdi")?.textContent, summary.lastChild.textContent];
  });
  expect("a right-to-left name isolated from the count", isolated[0] === path.basename(reversing) && /^ の記録：\d+件$/.test(isolated[1]), `shown ${JSON.stringify(isolated)}`);
  // A refusal names the file and labels the program's words as its own.
  await choose(page, [refused.file]);
  await result(page, "the refused file");
  const label = await page.evaluate(() => document.querySelector("#message-label bdi")?.textContent);
  expect("the program's message labelled with the file's name", label === path.basename(refused.file), `label names ${label}`);
  // A folder dropped in a file's place gets what the Linux program says of one.
  const folder = path.join(work, "files", "a folder");
  fs.mkdirSync(folder, { recursive: true });
  await drop(page, session, [folder]);
  const shown = await result(page, "the dropped folder");
  const explanation = await page.evaluate(() => document.getElementById("explanation").textContent);
  expect("a folder told as the program tells one", shown.state === "failed" && shown.message === "zurvo.dat: Is a directory" && explanation.includes("フォルダー"), `shown ${shown.message} / ${explanation}`);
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

async function main() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const cases = pageCases();
  if (cases.length === 0) throw new Error(`no case for a page in ${casesDir}`);
  const { browser, close } = await launch(chromium);
  const listener = await answeringServer();
  try {
    const { page, session, context } = await openPage(browser, pageUrl, "ja,en");
    await page.setViewport(screens.desktop);
    const outside = [];
    const troubles = [];
    page.on("request", (request) => {
      // The page itself, and the downloads it makes of its own bytes, are not requests out.
      if (request.url() !== pageUrl && !request.url().startsWith("data:")) outside.push(request.url());
    });
    page.on("pageerror", (error) => troubles.push(error.message));
    page.on("console", (message) => { if (message.type() === "error") troubles.push(message.text()); });

    expect("Japanese first", (await page.evaluate(() => document.documentElement.lang)) === "ja", "the page is not in Japanese");
    const version = await page.evaluate(() => [document.getElementById("version").textContent, document.querySelector('meta[name="generator"]').content]);
    expect("the version in the footer", /^zurvodat \d+\.\d+\.\d+$/.test(version[0]) && version[0] === version[1], `footer ${version[0]}`);
    const above = await page.evaluate(() => document.querySelector(".result").getBoundingClientRect().top);

    for (const c of cases) {
      await choose(page, [c.file]);
      check(`${c.name} as ${path.basename(c.file)}`, compare(await result(page, `the result of ${c.name}`), c));
    }
    const disagreeing = [];
    for (const file of randomLogs()) {
      await choose(page, [file]);
      const problems = agreesWithDownload(await result(page, `the result of ${path.basename(file)}`));
      if (problems.length) disagreeing.push(`${path.basename(file)}: ${problems.join(", ")}`);
    }
    check(`${randomLogCount} random logs shown as their downloads hold them`, disagreeing);
    const moved = await page.evaluate(() => document.querySelector(".result").getBoundingClientRect().top);
    expect("no layout jump above the result", moved === above, `the result moved from ${above} to ${moved}`);

    const example = cases.find((c) => c.name === "convert_dash_c");
    const refused = cases.find((c) => c.status !== 0);
    const backwards = cases.find((c) => c.name === "convert_upload_on_the_31st");
    await tryNames(page, session, example, refused);
    await screenshot(page, "desktop", "desktop-ja-refused.png");

    await choose(page, [backwards.file]);
    const warned = await result(page, "the upload on the 31st");
    expect("the backwards warning names the first row that steps back", warned.warning.includes("3行目") && warned.warning.includes(expectedRows(backwards.out)[2][0]), `warning ${warned.warning}`);
    await screenshot(page, "desktop", "desktop-ja-backwards.png");

    await choose(page, [example.file]);
    await result(page, "the example chosen");
    await drop(page, session, [backwards.file]);
    check(`${backwards.name} dropped`, compare(await result(page, `the dropped ${backwards.name}`), backwards));
    expect("the file input forgets the file chosen before a drop", (await page.evaluate(() => document.getElementById("file").files.length)) === 0, "the input still names a file");

    await tryMerges(page, session);

    await choose(page, [example.file]);
    await result(page, "the example");
    await tryThePlotAndTable(page, example);
    await screenshot(page, "desktop", "desktop-ja-done.png");

    // The download as the browser saves it, under the rows' dates.
    const downloads = path.join(work, "downloads");
    const browserSession = await browser.target().createCDPSession();
    await browserSession.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true, browserContextId: context.id });
    const finished = new Promise((resolve) => browserSession.on("Browser.downloadProgress", (event) => { if (event.state !== "inProgress") resolve(event.state); }));
    const expectedName = (await result(page, "the example")).download.name;
    await page.click("#download");
    const state = await within(finished, 10000, `the download of ${expectedName}`);
    const saved = path.join(downloads, expectedName);
    expect(`the download saved as ${expectedName}`, state === "completed" && fs.existsSync(saved) && fs.readFileSync(saved).equals(example.out), `download ${state}`);

    // Print makes a report: no controls, the table's heading on every page.
    await page.emulateMediaType("print");
    const printed = await page.evaluate(() => ({
      controls: [".choose", ".languages", ".download", ".spans", "#download-end"].filter((s) => document.querySelector(s).getClientRects().length > 0),
      heading: getComputedStyle(document.querySelector("#rows thead")).display,
    }));
    expect("print shows no controls and repeats the heading", printed.controls.length === 0 && printed.heading === "table-header-group", JSON.stringify(printed));
    const pdf = await page.pdf({ format: "A4", printBackground: true });
    fs.writeFileSync(path.join(work, "printed-ja.pdf"), pdf);
    const pages = (Buffer.from(pdf).toString("latin1").match(/\/Type\s*\/Page[^s]/g) || []).length;
    const printedRows = expectedRows(example.out).length;
    console.log(`print: ${pages} pages for ${printedRows} rows, in ${path.join(work, "printed-ja.pdf")}`);
    // A few rows fit on one sheet: no blank sheet after them, no break inside the report.
    expect(`print puts the example's ${printedRows} rows on one A4 page`, pages === 1, `${pages} pages`);
    await page.emulateMediaType(null);

    // The dark scheme.
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    const background = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
    const channels = background.match(/\d+/g).slice(0, 3).map(Number);
    expect("a dark scheme when the system asks for one", channels.every((c) => c < 64), `background ${background}`);
    await screenshot(page, "desktop", "desktop-ja-dark.png");
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);

    // The language chosen is kept for the next visit.
    await page.click('[data-language="en"]');
    await load(page, pageUrl, "the page again");
    expect("the language chosen kept on reload", (await page.evaluate(() => document.documentElement.lang)) === "en", "back to Japanese after a reload");
    await page.click('[data-language="ja"]');

    check("nothing went wrong in the page", troubles);
    // The policy itself: a request the page tries is refused before it leaves, though the
    // server would answer.
    const blocked = await page.evaluate((url) => fetch(url).then(() => false, () => true), listener.url);
    check("no request left the page", [
      ...outside.map((url) => `request to ${url}`),
      ...(blocked ? [] : ["a fetch was let through"]),
      ...listener.asked.map((url) => `the server was asked for ${url}`),
    ]);
    await context.close();

    // English for a browser that prefers it, at phone width.
    const english = await openPage(browser, pageUrl, "en-US,en");
    const phone = english.page;
    expect("English when preferred", (await phone.evaluate(() => document.documentElement.lang)) === "en", "not in English");
    await phone.setViewport(screens.phone);
    await choose(phone, [example.file]);
    await result(phone, "the example in English");
    const overflow = await phone.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect("phone width without sideways scrolling", !overflow, "the page is wider than the phone");
    check("touch targets at phone width", await smallTouchTargets(phone));
    await screenshot(phone, "phone", "phone-en-done.png");
    await choose(phone, [refused.file]);
    await result(phone, "the refused file in English");
    await screenshot(phone, "phone", "phone-en-refused.png");
    await phone.click('[data-language="ja"]');
    const switched = await phone.evaluate(() => `${document.documentElement.lang} ${document.getElementById("explanation").textContent}`);
    expect("the switch to Japanese", switched.startsWith("ja ファイル"), `shown ${switched}`);
    await screenshot(phone, "phone", "phone-ja-refused.png");
  } finally {
    listener.server.close();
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
    console.log(`browser: ${report.failures === 0 ? "all passed" : `${report.failures} failed`}`);
    process.exit(report.failures === 0 ? 0 : 1);
  },
  (error) => {
    clearTimeout(guard);
    console.log(`FAIL ${error.stack || error.message}`);
    process.exit(1);
  },
);
