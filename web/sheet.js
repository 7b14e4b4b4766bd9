// Placeholder until the sheet writer lands.
export function sheetOf() {
  return new Uint8Array(0);
}
