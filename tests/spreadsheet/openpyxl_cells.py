"""The cells of each row of an .xlsx as openpyxl reads them, one line a row, in the form
fods_cells.awk gives LibreOffice's: a date cell's value in ISO form, a text cell's text in
quotes, a number cell's value, nothing for an empty cell. What a sheet must have beyond its
cells (one sheet, the heading row frozen, the code column formatted as text, the time's and
the code's columns aligned left and the level's right, headings and the columns' own styles
included) is checked too; a fault there is told on standard error, with status 1.
    python3 openpyxl_cells.py SHEET.xlsx
"""
import sys

import openpyxl

COLUMNS = 3
# A date must not touch the code beside it, nor the time's column change sides where a printed
# time is on no calendar.
ALIGNMENTS = {"A": "left", "B": "left", "C": "right"}


def shown(cell):
    if cell.value is None:
        return ""
    if cell.is_date:
        return cell.value.isoformat()
    if cell.data_type == "s":
        return '"' + cell.value + '"'
    return str(cell.value)


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    problems = []
    if len(book.worksheets) != 1:
        problems.append(f"{len(book.worksheets)} sheets, not 1")
    pane = sheet.sheet_view.pane
    if pane is None or pane.state != "frozen" or sheet.freeze_panes != "A2":
        state = pane.state if pane else "none"
        problems.append(f"not frozen below the heading row (pane {state}, at {sheet.freeze_panes})")
    if sheet.column_dimensions["B"].number_format != "@":
        problems.append(f"the code column's format is {sheet.column_dimensions['B'].number_format}")
    for column, side in ALIGNMENTS.items():
        typed_later = sheet.column_dimensions[column].alignment.horizontal
        if typed_later != side:
            problems.append(f"column {column} is aligned {typed_later}, not {side}")
    for row in sheet.iter_rows(max_col=COLUMNS):
        print(",".join(shown(cell) for cell in row))
        for cell in row:
            side = ALIGNMENTS[cell.column_letter]
            if cell.value is not None and cell.alignment.horizontal != side:
                problems.append(f"{cell.coordinate} is aligned {cell.alignment.horizontal}, not {side}")
    for problem in problems:
        print(f"openpyxl_cells: {path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 openpyxl_cells.py SHEET.xlsx")
    sys.exit(main(sys.argv[1]))
