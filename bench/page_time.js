// The page's conversion of one log, timed: the WebAssembly module under node, each run from an
// instance as fresh, as the page runs every file. Prints the median in microseconds and checks
// the rows against the program's.
//   node page_time.js MODULE.wasm zurvo.dat RUNS ROWS.csv
import fs from "node:fs";
import { runZurvodat } from "../web/run.js";

const [moduleFile, logFile, runs, rowsFile] = process.argv.slice(2);
if (!rowsFile) {
  console.error("usage: node page_time.js MODULE.wasm zurvo.dat RUNS ROWS.csv");
  process.exit(2);
}
const converter = new WebAssembly.Module(fs.readFileSync(moduleFile));
const bytes = fs.readFileSync(logFile);
const file = { bytes, size: bytes.length };
const times = [];
let last = null;
for (let i = 0; i < Number(runs); ++i) {
  const start = process.hrtime.bigint();
  last = runZurvodat(converter, ["zurvodat", "-c"], file);
  times.push(Number(process.hrtime.bigint() - start) / 1000);
}
if (last.status !== 0 || !Buffer.from(last.out).equals(fs.readFileSync(rowsFile))) {
  console.error("page_time: the module's rows differ from the program's");
  process.exit(1);
}
times.sort((a, b) => a - b);
console.log(Math.round(times[Math.floor(times.length / 2)]));
