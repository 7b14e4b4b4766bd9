// Converts one file with the page, opened from disk in headless Chromium, and writes what its
// download holds, as a user would get it; the status is 0 when the page says done:
//   node convert_with_page.js CHROMIUM PAGE.html FILE OUTPUT
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { choose, launch, openPage, result, within } from "./browser.js";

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

async function main() {
  const { browser, close } = await launch(chromium);
  try {
    const { page } = await openPage(browser, pathToFileURL(path.resolve(pageFile)).href, "ja");
    await choose(page, [path.resolve(file)]);
    const shown = await result(page, `the page's result for ${file}`);
    if (shown.state !== "done") throw new Error(`the page says ${shown.state}: ${shown.message}`);
    const bytes = shown.download.bytes;
    if (!bytes) throw new Error("no CSV to download");
    fs.writeFileSync(output, bytes);
  } finally {
    await close();
  }
}

within(main(), 120000, `converting ${file} with the page`).then(
  () => process.exit(0),
  (error) => {
    console.error(`convert_with_page: ${error.message}`);
    process.exit(1);
  },
);
