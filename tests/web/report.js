// How the page's node tests tell their checks: "ok" or "FAIL" and the problems, a line each,
// and at the end whether any failed.
export function reporter(prefix = "") {
  let failures = 0;
  return {
    check(label, problems) {
      if (problems.length === 0) console.log(`ok ${prefix}${label}`);
      else {
        failures++;
        console.log(`FAIL ${prefix}${label}: ${problems.join("; ")}`);
      }
    },
    get failures() {
      return failures;
    },
  };
}
