// How node's test runner tells the web suite's node tests in its log, in the form run-tests
// reads: a line "ok NAME" or "FAIL NAME: WHY" a test, NAME its file and the tests it is in; what
// the tests print, as they print it; and last the runner's own summary, each line labelled
// "node tests: ".
//   node --test --test-reporter=./tests/web/node_report.js FILE...
import path from "node:path";

// A failure's own words, not the runner's wrapping of them, and where it was thrown.
function why(error) {
  const cause = error?.cause ?? error;
  const message = cause?.message ?? String(cause);
  const at = cause?.stack?.split("\n").find((line) => /^\s+at .*(_test|run_cases)\.js/.test(line))?.trim();
  return at ? `${message.replace(/\s+/g, " ").trim()} (${at})` : message.replace(/\s+/g, " ").trim();
}

export default async function* nodeReport(source) {
  const names = [];
  const named = (data) => {
    names.length = data.nesting;
    const file = data.file ? path.basename(data.file) : "";
    return [file, ...names, data.name].filter((part) => part && part !== data.file).join(" > ");
  };
  for await (const { type, data } of source) {
    if (type === "test:start") names[data.nesting] = data.name;
    else if (type === "test:stdout" || type === "test:stderr") yield data.message;
    else if (type === "test:pass") yield `ok ${named(data)}\n`;
    // A test whose subtests failed says no more than they do.
    else if (type === "test:fail" && data.details.error?.failureType !== "subtestsFailed")
      yield `FAIL ${named(data)}: ${why(data.details.error)}\n`;
    else if (type === "test:diagnostic" && data.nesting === 0) yield `node tests: ${data.message}\n`;
  }
}
