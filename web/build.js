// Puts the page together into one file that needs nothing else: the style, the bundled modules
// and the converter (as base64) inside it, and a Content-Security-Policy that lets in exactly
// these and nothing from anywhere, so the page works offline, from disk, or on any static host.
//   node build.js MODULE.wasm VERSION OUTPUT.html
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const [moduleFile, version, output] = process.argv.slice(2);
if (!moduleFile || !version || !output) {
  console.error("usage: node build.js MODULE.wasm VERSION OUTPUT.html");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const source = (name) => fs.readFileSync(path.join(here, name), "utf8");
// One script from the page's modules; the same sources always give the same bytes.
const bundle = await esbuild.build({
  entryPoints: [path.join(here, "page.js")],
  bundle: true,
  format: "iife",
  target: "es2022",
  minify: true,
  charset: "utf8",
  legalComments: "none",
  write: false,
  logLevel: "error",
});
const script = bundle.outputFiles[0].text;
const style = source("page.css");
const hash = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const values = {
  POLICY: policy,
  VERSION: version,
  STYLE: style,
  MODULE: fs.readFileSync(moduleFile).toString("base64"),
  SCRIPT: script,
};
// A source that closed its own element early would put the rest of itself outside it.
for (const [name, text] of Object.entries({ STYLE: style, SCRIPT: script }))
  if (/<\/(script|style)/i.test(text)) throw new Error(`${name} holds an element's end tag`);
// One pass, so that nothing put in is searched again for a placeholder.
const page = source("index.html").replace(/@([A-Z]+)@/g, (whole, name) => (name in values ? values[name] : whole));
fs.writeFileSync(output, page);
