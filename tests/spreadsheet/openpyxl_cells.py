"""The cells of each row of an .xlsx as openpyxl reads them, one line a row, in the form
fods_cells.awk gives LibreOffice's: a date cell's value in ISO form, a text cell's text in
quotes, a number cell's value, nothing for an empty cell. What a sheet must have beyond its
cells (one sheet, the heading row frozen, the code column formatted as text) is checked too;
a fault there is told on standard error, with status 1.
    python3 openpyxl_cells.py SHEET.xlsx
"""
import sys

import openpyxl

COLUMNS = 3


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
    for row in sheet.iter_rows(max_col=COLUMNS):
        print(",".join(shown(cell) for cell in row))
    for problem in problems:
        print(f"openpyxl_cells: {path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 openpyxl_cells.py SHEET.xlsx")
    sys.exit(main(sys.argv[1]))
