// Converts one file with the page, opened from disk in headless Chromium, and writes what its
// download holds, as a user would get it; the status is 0 when the page says done:
//   node convert_with_page.js CHROMIUM PAGE.html FILE OUTPUT
"use strict";
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");
const { Browser, withLimit } = require("./devtools.js");

const [chromium, pageFile, file, output] = process.argv.slice(2);
if (!output) {
  console.error("usage: node convert_with_page.js CHROMIUM PAGE.html FILE OUTPUT");
  process.exit(2);
}
// A page that isn't there would only show as a page that never starts.
if (!fs.existsSync(pageFile)) {
  console.error(`convert_with_page: no page ${pageFile}`);
  process.exit(1);
}
const csvPrefix = "data:text/csv;base64,";

async function main() {
  const browser = new Browser(chromium);
  try {
    const page = await browser.firstPage();
    await page.open(pathToFileURL(path.resolve(pageFile)).href, "ja");
    await page.choose(path.resolve(file));
    const shown = await page.result(`the page's result for ${file}`);
    if (shown.state !== "done") throw new Error(`the page says ${shown.state}: ${shown.message}`);
    if (!shown.href || !shown.href.startsWith(csvPrefix)) throw new Error("no CSV to download");
    fs.writeFileSync(output, Buffer.from(shown.href.slice(csvPrefix.length), "base64"));
  } finally {
    await browser.close();
  }
}

withLimit(main(), 120000, `converting ${file} with the page`).then(
  () => process.exit(0),
  (error) => {
    console.error(`convert_with_page: ${error.message}`);
    process.exit(1);
  },
);
