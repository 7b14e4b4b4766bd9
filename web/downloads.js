// Downloads whose bytes are made when their link is used, not when the link is shown: a year
// of uploads offers hundreds of links, and most are never used. A link holds a placeholder
// until it is clicked; the click puts the bytes in before the browser follows it.
import { dateRangeName } from "./rows.js";
import { sheetOf } from "./sheet.js";

export const csvType = "text/csv";
export const sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const placeholder = "#";
const makers = new WeakMap();

function base64Of(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

// make() gives the bytes, at the click.
export function offer(link, name, type, make) {
  link.href = placeholder;
  link.download = name;
  link.type = type;
  makers.set(link, { type, make });
}

export function withdraw(link) {
  link.removeAttribute("href");
  makers.delete(link);
}

// The rows' downloads, named after their dates: the CSV as the program wrote it (out) and the
// sheet, its headings in the language of the moment of the click; with dating (a merged
// series'), the sheet's fourth column marks the rows dated from the readings either side.
export function offerRows(rows, out, csvLinks, sheetLink, headings, dating = () => null) {
  const name = `zurvo-${dateRangeName(rows)}`;
  for (const link of csvLinks) offer(link, `${name}.csv`, csvType, out);
  offer(sheetLink, `${name}.xlsx`, sheetType, () => sheetOf(rows, headings(), dating()));
}

// Before the browser follows the link: its bytes as the link's target. The bytes stay only
// until the download has taken them.
document.addEventListener("click", (event) => {
  const link = event.target.closest?.("a[download]");
  const maker = link && makers.get(link);
  if (!maker) return;
  link.href = `data:${maker.type};base64,${base64Of(maker.make())}`;
  setTimeout(() => {
    if (makers.get(link) === maker) link.href = placeholder;
  });
}, true);
