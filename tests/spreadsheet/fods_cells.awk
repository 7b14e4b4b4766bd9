# The cells of each row of a flat ODF sheet, one line each, as the sheet's reader typed them: a
# date cell's value in ISO form (with its time, midnight's included), a text cell's text in
# quotes (runs of blanks are stored as <text:s text:c="N"/>), a number cell's value, nothing
# for an empty cell; a run of like cells, stored once, gives each its value, a run of empty
# ones gives one. Rows that hold nothing are left out: LibreOffice writes them below the last
# row where a column has a style of its own. With sheets=1, each sheet's rows come after a line
# "[NAME]" with its name.
#   awk [-v sheets=1] -f fods_cells.awk SHEET.fods
BEGIN { RS = "<" }
function attribute(name,    at) {
    if (!match($0, name "=\"[^\"]*\"")) return ""
    at = substr($0, RSTART, RLENGTH)
    return substr(at, length(name) + 3, length(at) - length(name) - 3)
}
function finish_cell(    copy) {
    if (type == "date") value = attribute_date
    else if (type == "string") value = "\"" text "\""
    for (copy = 0; copy < (type == "" ? 1 : repeated); copy++) row = row (cells++ ? "," : "") value
    filled = filled || value != ""
}
function unescaped(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text); gsub(/&apos;/, "'", text)
    gsub(/&amp;/, "\\&", text)
    return text
}
{ tag = $0; sub(/>.*/, "", tag); after = $0; sub(/^[^>]*>/, "", after) }
tag ~ /^table:table( |$)/ && sheets { print "[" unescaped(attribute("table:name")) "]" }
tag ~ /^table:table-row( |$)/ { row = ""; cells = 0; filled = 0 }
tag ~ /^table:table-cell( |$|\/)/ {
    type = attribute("office:value-type"); attribute_date = attribute("office:date-value")
    if (attribute_date != "" && attribute_date !~ /T/) attribute_date = attribute_date "T00:00:00"
    value = attribute("office:value"); text = ""
    repeated = attribute("table:number-columns-repeated") + 0; if (repeated == 0) repeated = 1
    if (tag ~ /\/$/) finish_cell()
}
tag ~ /^text:p( |$)/ { in_text = 1; text = text after }
tag ~ /^text:s( |\/|$)/ && in_text {
    blanks = attribute("text:c") + 0; if (blanks == 0) blanks = 1
    for (i = 0; i < blanks; i++) text = text " "
    text = text after
}
tag == "/text:p" { in_text = 0 }
tag == "/table:table-cell" { finish_cell() }
tag == "/table:table-row" && filled { print row }
