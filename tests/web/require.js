// A check whose tool or permission this machine lacks is skipped, and says so by its name; under
// CI (CI=true), which must run every check, it fails instead. The shell's and C++'s tests keep
// the same rule: tests/lib/common.sh's require, lacking and bats_require, and ZURVODAT_REQUIRE in
// tests/e2e/process.h.
export const underCi = () => process.env.CI === "true";

// Whether the check may run. One that may not says "skip NAME: WHY", or under CI
// "FAIL NAME: WHY" and fails the process.
export function required(name, present, lacking) {
  if (present) return true;
  if (underCi()) {
    console.log(`FAIL ${name}: ${lacking}, and under CI every check runs`);
    process.exitCode = 1;
  } else {
    console.log(`skip ${name}: ${lacking}`);
  }
  return false;
}
