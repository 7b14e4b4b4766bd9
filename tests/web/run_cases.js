// Runs every case that write_cases laid out in DIR against the WebAssembly module, the way the
// page runs it, and leaves GOTOUT.BIN, GOTERR.BIN and GOTST.TXT in each case's folder for
// tests/e2e/check_cases.sh:
//   node run_cases.js MODULE.wasm DIR
import fs from "node:fs";
import path from "node:path";
import { runZurvodat } from "../../web/run.js";

const [moduleFile, dir] = process.argv.slice(2);
if (!moduleFile || !dir) {
  console.error("usage: node run_cases.js MODULE.wasm DIR");
  process.exit(2);
}
const wasmModule = new WebAssembly.Module(fs.readFileSync(moduleFile));
const index = fs.readFileSync(path.join(dir, "index.txt"), "latin1").split("\n").filter(Boolean);
for (const line of index) {
  const folder = path.join(dir, line.split(" ")[0]);
  const args = fs.readFileSync(path.join(folder, "args.txt"), "latin1").split("\n");
  args.pop(); // after the last argument's line end
  const logFile = path.join(folder, "zurvo.dat");
  let file = null;
  if (fs.existsSync(logFile)) {
    const bytes = fs.readFileSync(logFile);
    file = { bytes, size: bytes.length };
  }
  const got = runZurvodat(wasmModule, ["zurvodat", ...args], file);
  fs.writeFileSync(path.join(folder, "GOTOUT.BIN"), got.out);
  fs.writeFileSync(path.join(folder, "GOTERR.BIN"), got.err);
  fs.writeFileSync(path.join(folder, "GOTST.TXT"), `${got.status}\n`);
}
