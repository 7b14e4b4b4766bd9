// What the web suite hands its node tests. node --test passes its test files no arguments, so
// run_cases.sh names the built module and the table's folder in the environment instead.
export function fromEnvironment(...names) {
  const missing = names.filter((name) => !process.env[name]);
  if (missing.length > 0) throw new Error(`set ${missing.join(" and ")} (tests/web/run_cases.sh does)`);
  return names.map((name) => process.env[name]);
}
