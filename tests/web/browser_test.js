// Opens the page from disk in headless Chromium and uses it as a user would: every case of the
// end-to-end table that a page can be given (the convert switch and a file) is chosen on the
// file input under one of several names, and one is dropped on the page; each must end in the
// program's state, message, rows and download bytes. No request may leave the page. Leaves
// screenshots of a converted and a refused file, at desktop and phone width, in both languages.
//   node browser_test.js CHROMIUM PAGE.html CASES_DIR WORK_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const { Browser, withLimit } = require("./devtools.js");

const [chromium, pageFile, casesDir, workArgument] = process.argv.slice(2);
if (!workArgument) {
  console.error("usage: node browser_test.js CHROMIUM PAGE.html CASES_DIR WORK_DIR");
  process.exit(2);
}
// The browser takes a file's path as given, and reads a relative one as no file at all.
const work = path.resolve(workArgument);
const wholeRunLimit = 240000;
const names = ["zurvo.dat", "ZURVO.DAT", "telk.dat"];
const convertSwitches = ["-c", "-C", "/c", "/C"];
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;
const screens = {
  desktop: { width: 1200, height: 900, deviceScaleFactor: 1, mobile: false },
  phone: { width: 390, height: 844, deviceScaleFactor: 2, mobile: true },
};

let failures = 0;
function check(label, problems) {
  if (problems.length === 0) console.log(`ok ${label}`);
  else {
    failures++;
    console.log(`FAIL ${label}: ${problems.join("; ")}`);
  }
}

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
      name, file: copy,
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

function compare(got, expected) {
  const problems = [];
  const state = expected.status === 0 ? "done" : "failed";
  if (got.state !== state) problems.push(`state ${got.state}, not ${state}`);
  const message = expected.err.replace(/\r\n$/, "");
  if (got.message !== message) problems.push(`message ${JSON.stringify(got.message)}, not ${JSON.stringify(message)}`);
  const rows = expectedRows(expected.out);
  if (JSON.stringify(got.rows) !== JSON.stringify(rows)) problems.push(`${got.rows.length} rows shown, ${rows.length} written, or they differ`);
  if (expected.status === 0) {
    const prefix = "data:text/csv;base64,";
    const bytes = got.href && got.href.startsWith(prefix) ? Buffer.from(got.href.slice(prefix.length), "base64") : null;
    if (!bytes || !bytes.equals(expected.out)) problems.push("the download's bytes differ from the program's output");
    if (!got.downloadShown) problems.push("no download shown");
  } else if (got.href !== null || got.downloadShown) problems.push("a download is offered for a refused file");
  if (got.inputs !== 1) problems.push(`${got.inputs} file inputs`);
  return problems;
}

async function drop(page, file) {
  await page.evaluate(`document.documentElement.dataset.state = "chosen"`);
  const box = await page.evaluate(`(() => { const r = document.getElementById("drop").getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  const data = { items: [], files: [file], dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await page.send("Input.dispatchDragEvent", { type, ...box, data });
}

async function screenshot(page, screen, file) {
  await page.send("Emulation.setDeviceMetricsOverride", screens[screen]);
  // A plot shown is drawn again for the new width, a moment after the resize.
  await page.waitFor(`(() => {
    const plot = document.getElementById("plot");
    return plot.getClientRects().length === 0 || Math.abs(plot.viewBox.baseVal.width - plot.getBoundingClientRect().width) < 2;
  })()`, `the plot drawn for the ${screen} width`);
  const height = await page.evaluate("document.documentElement.scrollHeight");
  const { width } = screens[screen];
  const { data } = await page.send("Page.captureScreenshot", {
    format: "png", captureBeyondViewport: true, clip: { x: 0, y: 0, width, height, scale: 1 },
  });
  fs.writeFileSync(path.join(work, file), Buffer.from(data, "base64"));
}

async function main() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const cases = pageCases();
  if (cases.length === 0) throw new Error(`no case for a page in ${casesDir}`);
  const browser = new Browser(chromium);
  try {
    const page = await browser.firstPage();
    const outside = [];
    const troubles = [];
    page.on("Network.requestWillBeSent", ({ request }) => {
      // The page itself, and the download it makes of its own bytes, are not requests out.
      if (request.url !== pageUrl && !request.url.startsWith("data:")) outside.push(request.url);
    });
    page.on("Runtime.exceptionThrown", ({ exceptionDetails }) => troubles.push(exceptionDetails.exception?.description || exceptionDetails.text));
    page.on("Log.entryAdded", ({ entry }) => { if (entry.level === "error") troubles.push(entry.text); });
    for (const domain of ["Network", "Runtime", "Log", "Page", "DOM"]) await page.send(`${domain}.enable`);

    await page.open(pageUrl, "ja,en");
    check("Japanese first", (await page.evaluate("document.documentElement.lang")) === "ja" ? [] : ["the page is not in Japanese"]);
    const above = await page.evaluate(`document.querySelector(".result").getBoundingClientRect().top`);

    for (const c of cases) {
      await page.choose(c.file);
      check(`${c.name} as ${path.basename(c.file)}`, compare(await page.result(`the result of ${c.name}`), c));
    }
    // A file's name is shown as text, whatever it holds.
    const markup = path.join(work, "files", "<img src=x onerror=alert(1)>.dat");
    fs.copyFileSync(cases[0].file, markup);
    await page.choose(markup);
    await page.result("the file named as markup");
    const elements = await page.evaluate(`[document.querySelectorAll(".status img, .status *:not(p)").length, document.getElementById("summary").textContent]`);
    check("a file name that looks like markup stays text", elements[0] === 0 && elements[1].includes(path.basename(markup)) ? [] : [`shown ${JSON.stringify(elements)}`]);

    const moved = await page.evaluate(`document.querySelector(".result").getBoundingClientRect().top`);
    check("no layout jump above the result", moved === above ? [] : [`the result moved from ${above} to ${moved}`]);

    const example = cases.find((c) => c.name === "convert_dash_c");
    const refused = cases.find((c) => c.status !== 0);
    await page.choose(refused.file);
    await page.result(`${refused.name} again`);
    await screenshot(page, "desktop", "desktop-ja-refused.png");
    await drop(page, example.file);
    check(`${example.name} dropped`, compare(await page.result(`the dropped ${example.name}`), example));

    // The keyboard alone: the plot takes focus and the arrow keys pick a point and its row.
    await page.evaluate(`document.getElementById("plot").focus()`);
    for (const type of ["keyDown", "keyUp"]) await page.send("Input.dispatchKeyEvent", { type, key: "End", code: "End", windowsVirtualKeyCode: 35 });
    const picked = await page.evaluate(`[document.getElementById("point").textContent, document.querySelector("#rows tr.selected")?.cells[0].textContent]`);
    const lastTime = expectedRows(example.out).at(-1)[0];
    check("a point picked by keyboard shows its row", picked[0].includes(lastTime) && picked[1] === lastTime ? [] : [`shown ${JSON.stringify(picked)}`]);
    await screenshot(page, "desktop", "desktop-ja-done.png");

    // The download as the browser saves it.
    const downloads = path.join(work, "downloads");
    await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    const finished = new Promise((resolve) => browser.on((m) => { if (m.method === "Browser.downloadProgress" && m.params.state !== "inProgress") resolve(m.params.state); }));
    await page.evaluate(`document.getElementById("download").click()`);
    const state = await withLimit(finished, 10000, "the download of zurvo.csv");
    const saved = path.join(downloads, "zurvo.csv");
    check("the download saved as zurvo.csv", state === "completed" && fs.existsSync(saved) && fs.readFileSync(saved).equals(example.out) ? [] : [`download ${state}`]);

    // English for a browser that prefers it; the switch goes back to Japanese.
    await page.open(pageUrl, "en-US,en");
    check("English when preferred", (await page.evaluate("document.documentElement.lang")) === "en" ? [] : ["not in English"]);
    await page.choose(example.file);
    await page.result("the example in English");
    const overflow = async () => page.evaluate("document.documentElement.scrollWidth > window.innerWidth");
    await page.send("Emulation.setDeviceMetricsOverride", screens.phone);
    check("phone width without sideways scrolling", (await overflow()) ? ["the page is wider than the phone"] : []);
    await screenshot(page, "phone", "phone-en-done.png");
    await page.choose(refused.file);
    await page.result("the refused file in English");
    await screenshot(page, "phone", "phone-en-refused.png");
    await page.evaluate(`document.querySelector('[data-language="ja"]').click()`);
    check("the switch to Japanese", (await page.evaluate(`document.documentElement.lang + " " + document.getElementById("explanation").textContent`)).startsWith("ja ファイル") ? [] : ["no Japanese after the switch"]);
    await screenshot(page, "phone", "phone-ja-refused.png");

    check("nothing went wrong in the page", troubles);
    // The policy itself: a request the page tried would be refused before it left.
    const blocked = await page.evaluate(`fetch("http://127.0.0.1:9/").then(() => false, () => true)`);
    check("no request left the page", [...outside.map((url) => `request to ${url}`), ...(blocked ? [] : ["a fetch was let through"])]);
  } finally {
    await browser.close();
  }
}

const guard = setTimeout(() => {
  console.log(`FAIL the browser test did not end within ${wholeRunLimit} ms`);
  process.exit(1);
}, wholeRunLimit);
main().then(
  () => {
    clearTimeout(guard);
    console.log(`browser: ${failures === 0 ? "all passed" : `${failures} failed`}`);
    process.exit(failures === 0 ? 0 : 1);
  },
  (error) => {
    clearTimeout(guard);
    console.log(`FAIL ${error.message}`);
    process.exit(1);
  },
);
