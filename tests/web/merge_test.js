// The merge of several uploads under node: each scenario's uploads of the simulated device
// converted by the module itself, merged, and held byte for byte against what the device says
// the merge must give (or the refusal it must make):
//   node merge_test.js MODULE.wasm
import fs from "node:fs";
import { converter, expectedMerge, scenarios } from "./device.js";
import { mergedCsv, mergeUploads, refusalReasons } from "../../web/merge.js";
import { texts } from "../../web/texts.js";

const moduleFile = process.argv[2];
if (!moduleFile) {
  console.error("usage: node merge_test.js MODULE.wasm");
  process.exit(2);
}
const everyOrderUpTo = 4;
const rowsOf = converter(new WebAssembly.Module(fs.readFileSync(moduleFile)));

function orders(items) {
  if (items.length <= 1) return [items];
  return items.flatMap((item, index) => {
    const rest = [...items.slice(0, index), ...items.slice(index + 1)];
    return orders(rest).map((order) => [item, ...order]);
  });
}

// The first difference between what the merge gave and what was expected, or "".
function mergeProblem(result, expected) {
  if (result.kind !== "merged") return `refused ${result.upload} (${result.reason}, against ${result.other})`;
  const got = mergedCsv(result.rows);
  if (got !== expected.csv) {
    const [gotLines, lines] = [got, expected.csv].map((csv) => csv.split("\r\n"));
    const line = lines.findIndex((text, index) => text !== gotLines[index]);
    const [gotLine, expectedLine] = [gotLines[line], lines[line]].map((text) => JSON.stringify(text));
    return `merged CSV differs at line ${line + 1}: ${gotLine}, expected ${expectedLine}`;
  }
  for (const field of ["readings", "uploads", "gap"])
    if (result[field] !== expected[field]) return `${field} ${result[field]}, expected ${expected[field]}`;
  const counted = result.gaps.reduce((sum, gap) => sum + gap.readings, 0);
  if (counted !== result.gap) return `the gaps add up to ${counted}, the gap is ${result.gap}`;
  const { conflicts } = result;
  if (conflicts.length !== expected.conflicts) return `${conflicts.length} conflicts, expected ${expected.conflicts}`;
  const unkept = conflicts.find(({ index, kept, other }) => result.rows[index] !== kept || kept.line === other.line);
  return unkept ? `a conflict that is none, or whose kept row is not the series': ${unkept.kept.line}` : "";
}

function refusalProblem(result, refused) {
  if (result.kind !== "refused") return `merged ${result.readings} readings, expected a refusal of ${refused.upload}`;
  if (result.upload !== refused.upload || result.reason !== refused.reason)
    return `refused ${result.upload} (${result.reason}), expected ${refused.upload} (${refused.reason})`;
  return "";
}

// A scenario's problems, a fault of the merge or of the device thrown in it among them.
function scenarioProblems(scenario) {
  try {
    return runScenario(scenario);
  } catch (error) {
    return { problems: [`stopped: ${error.message}`] };
  }
}

function runScenario(scenario) {
  const { uploads, refused, premise } = scenario.build();
  const problems = [];
  if (!premise) problems.push("the device did not do what the scenario is about");
  const expected = refused ? null : expectedMerge(uploads, rowsOf);
  if (expected && scenario.gap !== undefined && scenario.gap !== expected.gap > 0)
    problems.push(`the device left ${expected.gap} readings undated`);
  // Every order of a few uploads; of more, the order given and its reverse.
  const tried = uploads.length <= everyOrderUpTo ? orders(uploads) : [uploads, [...uploads].reverse()];
  for (const chosen of tried) {
    const given = chosen.map((upload) => ({ name: upload.name, bytes: upload.bytes, rows: rowsOf(upload) }));
    const result = mergeUploads(given);
    const problem = refused ? refusalProblem(result, refused) : mergeProblem(result, expected);
    if (problem) problems.push(`${problem} (chosen as ${chosen.map((upload) => upload.name).join(", ")})`);
  }
  const merged = () => {
    const { readings, uploads: distinct, gap, conflicts } = expected;
    return `${readings} readings from ${distinct} uploads, gap ${gap}, ${conflicts} conflicts`;
  };
  const outcome = refused ? `refused ${refused.upload} (${refused.reason})` : merged();
  return { problems, outcome: `${outcome}${tried.length > 1 ? ` in ${tried.length} orders` : ""}` };
}

// The page words every refusal and both languages say the same things.
function textProblems() {
  const problems = [];
  const keys = (object) => Object.keys(object).sort().join(" ");
  for (const [language, { merge }] of Object.entries(texts)) {
    if (!merge) problems.push(`${language} has no merge texts`);
    else if (keys(merge) !== keys(texts.ja.merge) || keys(merge.reasons) !== keys(texts.ja.merge.reasons))
      problems.push(`${language}'s merge texts are not Japanese's`);
    else for (const reason of Object.values(refusalReasons))
      if (typeof merge.reasons[reason] !== "function") problems.push(`${language} has no words for "${reason}"`);
  }
  return problems;
}

let failures = 0;
for (const scenario of scenarios) {
  const { problems, outcome } = scenarioProblems(scenario);
  failures += problems.length ? 1 : 0;
  for (const problem of problems.slice(0, 3)) console.log(`FAIL merge ${scenario.id}: ${problem}`);
  if (!problems.length) console.log(`ok merge ${scenario.id}: ${outcome}`);
}
const wordless = textProblems();
for (const problem of wordless) console.log(`FAIL merge texts: ${problem}`);
const passed = scenarios.length - failures;
const textsSaid = wordless.length ? "; texts missing" : "";
console.log(`merge: ${passed} of ${scenarios.length} scenarios as the device expects${textsSaid}`);
process.exit(failures || wordless.length ? 1 : 0);
