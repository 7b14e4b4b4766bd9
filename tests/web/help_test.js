// The page's Japanese help takes its lines from the program's usage screen; this holds them in
// step with the screen the module itself shows, read back from Shift_JIS:
//   node help_test.js MODULE.wasm
import fs from "node:fs";
import { runZurvodat } from "../../web/run.js";
import { texts } from "../../web/texts.js";

const moduleFile = process.argv[2];
if (!moduleFile) {
  console.error("usage: node help_test.js MODULE.wasm");
  process.exit(2);
}
const { help, helpNotes } = texts.ja;
const usage = runZurvodat(new WebAssembly.Module(fs.readFileSync(moduleFile)), ["zurvodat"], null);
// The screen breaks lines and indents them, where the page lets the browser do that and sets
// the comma the screen's line break stands for.
const flat = (text) => text.replace(/[\s、]+/g, "");
const screen = flat(new TextDecoder("shift_jis").decode(usage.err));
// The note on the ring's 357 readings says in its own words what the screen's terse line means.
const taken = [help[0], helpNotes[0]];
const missing = taken.filter((line) => !screen.includes(flat(line)));
for (const line of missing) console.log(`FAIL help: not on the usage screen: ${line}`);
console.log(`help: ${taken.length - missing.length} of ${taken.length} lines as on the usage screen`);
process.exit(missing.length === 0 ? 0 : 1);
