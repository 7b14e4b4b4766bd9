// Runs every case that write_cases laid out in the table's folder against the WebAssembly
// module, the way the page runs it, leaves GOTOUT.BIN, GOTERR.BIN and GOTST.TXT in each case's
// folder, and has tests/e2e/check_cases.sh, the judge of every platform's runs, judge them:
//   ZURVODAT_WASM=MODULE.wasm ZURVODAT_CASES=DIR node --test run_cases.js
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";
import { runZurvodat } from "../../web/run.js";
import { fromEnvironment } from "./inputs.js";

const [moduleFile, dir] = fromEnvironment("ZURVODAT_WASM", "ZURVODAT_CASES");
const judge = fileURLToPath(new URL("../e2e/check_cases.sh", import.meta.url));
// The judge compares files; a judge that stops answering is ended well past that.
const judgeLimit = 30000;

test("every case of the table, run as the page runs it", async (t) => {
  const wasmModule = new WebAssembly.Module(fs.readFileSync(moduleFile));
  const index = fs.readFileSync(path.join(dir, "index.txt"), "latin1").split("\n").filter(Boolean);
  assert.ok(index.length > 0, `no cases in ${dir}`);
  for (const line of index) {
    const [folderName, name] = line.split(" ");
    await t.test(name, () => {
      const folder = path.join(dir, folderName);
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
    });
  }
  await t.test("what each run got, against the table", () => {
    const judged = spawnSync(judge, [dir, "wasm"], { encoding: "utf8", timeout: judgeLimit, stdio: ["ignore", "pipe", "pipe"] });
    process.stdout.write(judged.stdout);
    process.stderr.write(judged.stderr);
    assert.equal(judged.error, undefined, `${judge} did not finish`);
    assert.equal(judged.status, 0, `${judge} found runs that differ from the table`);
  });
});
