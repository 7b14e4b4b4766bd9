// The page's Japanese help takes its lines from the program's usage screen; this holds them in
// step with the screen the module itself shows, read back from Shift_JIS:
//   ZURVODAT_WASM=MODULE.wasm node --test help_test.js
import assert from "node:assert/strict";
import fs from "node:fs";
import test from "node:test";
import { runZurvodat } from "../../web/run.js";
import { texts } from "../../web/texts.js";
import { fromEnvironment } from "./inputs.js";

const [moduleFile] = fromEnvironment("ZURVODAT_WASM");

test("the Japanese help's lines are on the module's usage screen", () => {
  const { help, helpNotes } = texts.ja;
  const usage = runZurvodat(new WebAssembly.Module(fs.readFileSync(moduleFile)), ["zurvodat"], null);
  // The screen breaks lines and indents them, where the page lets the browser do that and sets
  // the comma the screen's line break stands for.
  const flat = (text) => text.replace(/[\s、]+/g, "");
  const screen = flat(new TextDecoder("shift_jis").decode(usage.err));
  // The note on the ring's 357 readings says in its own words what the screen's terse line means.
  const taken = [help[0], helpNotes[0]];
  assert.deepEqual(taken.filter((line) => !screen.includes(flat(line))), [], "lines not on the usage screen");
  console.log(`help: ${taken.length} of ${taken.length} lines as on the usage screen`);
});
