// The page as its user waits for it: from the choice of a log to the first frame painted after
// the page says it is done, in headless Chromium, for each page given, alternating between them
// run by run so that both meet the same machine. Prints one line a page: its median, minimum
// and maximum in milliseconds.
//   node page_paint.js CHROMIUM LOG RUNS PAGE.html...
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { choose, launch, load, waitFor } from "../tests/web/browser.js";

const [chromium, log, runs, ...pages] = process.argv.slice(2);
if (pages.length === 0) {
  console.error("usage: node page_paint.js CHROMIUM LOG RUNS PAGE.html...");
  process.exit(2);
}

// Marks the choice and the first frame after the state is set, inside the page.
const stopwatch = () => {
  window.paintTimes = [];
  document.addEventListener("change", () => { window.chosenAt = performance.now(); }, true);
  new MutationObserver(() => {
    if (document.documentElement.dataset.state === "done")
      requestAnimationFrame(() => window.paintTimes.push(performance.now() - window.chosenAt));
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-state"] });
};

// A file input fires no change for the file it already holds, so the runs take turns with two
// copies of the log.
const copies = fs.mkdtempSync(path.join(os.tmpdir(), "zurvodat-paint-"));
const logs = ["a", "b"].map((name) => {
  const copy = path.join(copies, `${name}.dat`);
  fs.copyFileSync(log, copy);
  return copy;
});

const { browser, close } = await launch(chromium);
try {
  const opened = [];
  for (const page of pages) {
    const tab = await (await browser.createBrowserContext()).newPage();
    await tab.setViewport({ width: 1200, height: 900 });
    await tab.evaluateOnNewDocument(stopwatch);
    await load(tab, pathToFileURL(path.resolve(page)).href, `${page} to start`);
    opened.push(tab);
  }
  for (let run = 0; run < Number(runs); ++run)
    for (const tab of opened) {
      await choose(tab, [logs[run % logs.length]]);
      await waitFor(tab, (count) => window.paintTimes.length === count, `paint ${run + 1}`, 15000, run + 1);
    }
  for (const [index, tab] of opened.entries()) {
    const times = (await tab.evaluate(() => window.paintTimes)).sort((a, b) => a - b);
    const at = (share) => times[Math.min(times.length - 1, Math.floor(times.length * share))].toFixed(1);
    console.log(`${pages[index]}: median ${at(0.5)} ms, min ${at(0)} ms, max ${at(1)} ms over ${times.length} runs`);
  }
} finally {
  await close();
  fs.rmSync(copies, { recursive: true, force: true });
}
