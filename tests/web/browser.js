// The browser the page's tests drive: Debian's chromium through puppeteer-core, with a fresh
// profile that is thrown away afterwards and nothing of its own going to the network. Every
// wait has a limit and names what it waited for.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const startLimit = 30000;
const resultLimit = 15000;

export function within(promise, milliseconds, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${milliseconds} ms: ${what}`)), milliseconds);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A bare name is looked for on PATH, as a shell would; users' browsers live in many places.
function located(executable) {
  if (executable.includes(path.sep)) return executable;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(folder, executable);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`no ${executable} on PATH`);
}

export async function launch(executable) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zurvodat-browser-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
  ];
  // The browser's sandbox refuses to start as root; as anyone else it stays on.
  if (process.getuid?.() === 0) args.unshift("--no-sandbox");
  const browser = await within(
    puppeteer.launch({ executablePath: located(executable), headless: true, userDataDir: profile, args, protocolTimeout: resultLimit }),
    startLimit, "the browser to start");
  const close = async () => {
    await within(browser.close(), startLimit, "the browser to end").catch(() => browser.process()?.kill("SIGKILL"));
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page in a context of its own (nothing kept from another test), for a browser whose
// preferred languages are acceptLanguage.
export async function openPage(browser, url, acceptLanguage, context = null) {
  const into = context ?? (await browser.createBrowserContext());
  const page = await into.newPage();
  const session = await page.createCDPSession();
  await session.send("Emulation.setUserAgentOverride", { userAgent: "Mozilla/5.0 zurvodat-test", acceptLanguage });
  await load(page, url, `the page to start (${acceptLanguage})`);
  return { page, session, context: into };
}

export async function load(page, url, what) {
  await within(page.goto(url), startLimit, what);
  await waitFor(page, () => document.documentElement?.dataset.state === "ready", what);
}

export async function waitFor(page, condition, what, milliseconds = resultLimit, ...values) {
  await within(page.waitForFunction(condition, { timeout: 0, polling: "raf" }, ...values), milliseconds, what);
}

// Sets files on the page's one file input, as a user's choice does. The state is cleared first,
// so that the next result can't be the one before.
export async function choose(page, files) {
  await page.evaluate(() => { document.documentElement.dataset.state = "chosen"; });
  const input = await page.$('input[type="file"]');
  await input.uploadFile(...files);
}

// Sets a folder on the page's folder input, as a user's choice of one does: the browser takes
// in every file under it.
export async function chooseFolder(page, folder) {
  await page.evaluate(() => { document.documentElement.dataset.state = "chosen"; });
  const input = await page.$("input[type=file][webkitdirectory]");
  await input.uploadFile(folder);
}

// Drops files (or folders) on the drop area, as a drag from the desktop does.
export async function drop(page, session, files) {
  await page.evaluate(() => { document.documentElement.dataset.state = "chosen"; });
  const box = await page.evaluate(() => {
    const r = document.getElementById("drop").getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await session.send("Input.dispatchDragEvent", { type, ...box, data });
}

export const sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// What the page shows for a file, by its contract: the state, the message, the table's printed
// rows and apart from them those dated from the readings either side, the reference date, the
// warning and the downloads (the bytes each gives when used).
export async function result(page, what) {
  await waitFor(page, () => ["done", "failed"].includes(document.documentElement?.dataset.state), what);
  const shown = await page.evaluate(() => {
    const link = (id) => {
      const element = document.getElementById(id);
      // Shown as laid out, not only as marked: a style can override the hidden attribute.
      return { href: element.getAttribute("href"), name: element.getAttribute("download"), shown: element.getClientRects().length > 0 };
    };
    return {
      state: document.documentElement.dataset.state,
      message: document.getElementById("message").textContent,
      summary: document.getElementById("summary").textContent,
      rows: [...document.querySelectorAll("#rows tbody tr:not(.gap):not(.dated)")].map((tr) => [...tr.cells].slice(0, 3).map((td) => td.textContent)),
      dated: [...document.querySelectorAll("#rows tbody tr.dated")].map((tr) => [...tr.cells].map((td) => td.textContent)),
      reference: document.getElementById("reference").textContent,
      backwards: document.querySelectorAll("[data-warning=backwards]").length,
      warning: document.querySelector("[data-warning=backwards]")?.textContent ?? "",
      download: link("download"),
      sheet: link("download-sheet"),
      inputs: document.querySelectorAll('input[type="file"]:not([webkitdirectory])').length,
      folders: document.querySelectorAll("input[type=file][webkitdirectory]").length,
    };
  });
  shown.download.bytes = await linkBytes(page, "#download", "text/csv");
  shown.sheet.bytes = await linkBytes(page, "#download-sheet", sheetType);
  return shown;
}

// The bytes a download link gives when it is used: the link is clicked, and the browser kept
// from following it, so that the test reads what the click put in. null when the link gives
// none.
export async function linkBytes(page, selector, type) {
  const href = await page.evaluate((chosen) => {
    const element = document.querySelector(chosen);
    if (!element || !element.hasAttribute("href")) return null;
    const keep = (event) => event.preventDefault();
    document.addEventListener("click", keep, { once: true });
    element.click();
    return element.getAttribute("href");
  }, selector);
  return dataBytes(href, type);
}

export const dataBytes = (href, type) => {
  const prefix = `data:${type};base64,`;
  return href && href.startsWith(prefix) ? Buffer.from(href.slice(prefix.length), "base64") : null;
};
