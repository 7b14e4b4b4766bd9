# The horizontal alignment of each filled cell of a flat ODF sheet, one line a row, as its
# reader will show it: "start", "end", "center" and so on, or "none" where neither the cell's
# style nor its column's default sets one; an empty cell is left out. A cell without a style
# of its own takes its column's default cell style.
#   awk -f fods_alignments.awk SHEET.fods
BEGIN { RS = "<" }
function attribute(name,    at) {
    if (!match($0, name "=\"[^\"]*\"")) return ""
    at = substr($0, RSTART, RLENGTH)
    return substr(at, length(name) + 3, length(at) - length(name) - 3)
}
{ tag = $0; sub(/>.*/, "", tag) }
tag ~ /^style:style / && attribute("style:family") == "table-cell" { style = attribute("style:name") }
tag == "/style:style" { style = "" }
tag ~ /^style:paragraph-properties / && style != "" && attribute("fo:text-align") != "" {
    align[style] = attribute("fo:text-align")
}
tag ~ /^table:table-column / {
    repeated = attribute("table:number-columns-repeated") + 0; if (repeated == 0) repeated = 1
    for (i = 0; i < repeated && columns < 64; i++) column_style[++columns] = attribute("table:default-cell-style-name")
}
tag ~ /^table:table-row( |$)/ { row = ""; column = 0 }
tag ~ /^table:table-cell( |$|\/)/ {
    repeated = attribute("table:number-columns-repeated") + 0; if (repeated == 0) repeated = 1
    cell_style = attribute("table:style-name")
    if (cell_style == "") cell_style = column_style[column + 1]
    if (attribute("office:value-type") != "")
        row = row (row == "" ? "" : ",") (cell_style in align ? align[cell_style] : "none")
    column += repeated
}
tag == "/table:table-row" && row != "" { print row }
