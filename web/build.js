// Puts the page together into one file that needs nothing else: the style, the scripts and
// the module (as base64) inside it, and a Content-Security-Policy that lets in exactly these
// and nothing from anywhere, so the page works offline, from disk, or on any static host.
//   node build.js MODULE.wasm VERSION OUTPUT.html
"use strict";
const crypto = require("crypto");
const fs = require("fs");
const path = require("path");

const [moduleFile, version, output] = process.argv.slice(2);
if (!moduleFile || !version || !output) {
  console.error("usage: node build.js MODULE.wasm VERSION OUTPUT.html");
  process.exit(2);
}
const here = __dirname;
const source = (name) => fs.readFileSync(path.join(here, name), "utf8");
// In the order they depend on each other.
const scripts = ["texts.js", "run.js", "plot.js", "page.js"];
const script = scripts.map((name) => `// ${name}\n${source(name)}`).join("\n");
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
// One pass, so that nothing put in is searched again for a placeholder.
const page = source("index.html").replace(/@([A-Z]+)@/g, (whole, name) => (name in values ? values[name] : whole));
// A source that closed its own element early would put the rest of itself outside it.
for (const [name, text] of Object.entries({ STYLE: style, SCRIPT: script }))
  if (/<\/(script|style)/i.test(text)) throw new Error(`${name} holds an element's end tag`);
fs.writeFileSync(output, page);
