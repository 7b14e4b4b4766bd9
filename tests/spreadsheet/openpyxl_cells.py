"""The cells of each row of an .xlsx as openpyxl reads them, one line a row, in the form
fods_cells.awk gives LibreOffice's: a date cell's value in ISO form, a text cell's text in
quotes, a number cell's value, nothing for an empty cell. What a sheet must have beyond its
cells (one sheet, the heading row frozen, the code column formatted as text, the time's and
the code's columns aligned left and the level's right, headings and the columns' own styles
included) is checked too; a fault there is told on standard error, with status 1.
    python3 openpyxl_cells.py SHEET.xlsx
With --book, every sheet of an archive, each after a line "[NAME]" with its name, its rows
without their empty cells at the end: the first lists the series (their sheets' names aligned
left, their counts right), each of the others holds one series' rows with the dated ones'
mark in a fourth column (as text, aligned left); every one frozen below its heading row.
    python3 openpyxl_cells.py --book ARCHIVE.xlsx
"""
import sys

import openpyxl

# A date must not touch the code beside it, nor the time's column change sides where a printed
# time is on no calendar. One upload's sheet has the first three columns.
ROWS_ALIGNMENTS = {"A": "left", "B": "left", "C": "right", "D": "left"}
ROWS_TEXT_COLUMNS = ["B", "D"]
UPLOAD_COLUMNS = 3
LIST_ALIGNMENTS = {"A": "left", "B": "right", "C": "right", "D": "right", "E": "right"}


def shown(cell):
    if cell.value is None:
        return ""
    if cell.is_date:
        return cell.value.isoformat()
    if cell.data_type == "s":
        return '"' + cell.value + '"'
    return str(cell.value)


def sheet_lines(sheet, alignments, text_columns, problems):
    """The sheet's rows as lines, after checking its pane, its columns' formats and every
    cell's alignment against the columns'."""
    pane = sheet.sheet_view.pane
    if pane is None or pane.state != "frozen" or sheet.freeze_panes != "A2":
        state = pane.state if pane else "none"
        problems.append(f"not frozen below the heading row (pane {state}, at {sheet.freeze_panes})")
    for column in text_columns:
        if sheet.column_dimensions[column].number_format != "@":
            problems.append(f"column {column}'s format is {sheet.column_dimensions[column].number_format}")
    for column, side in alignments.items():
        typed_later = sheet.column_dimensions[column].alignment.horizontal
        if typed_later != side:
            problems.append(f"column {column} is aligned {typed_later}, not {side}")
    lines = []
    for row in sheet.iter_rows(max_col=len(alignments)):
        lines.append(",".join(shown(cell) for cell in row))
        for cell in row:
            side = alignments[cell.column_letter]
            if cell.value is not None and cell.alignment.horizontal != side:
                problems.append(f"{cell.coordinate} is aligned {cell.alignment.horizontal}, not {side}")
    return lines


def upload_lines(book, problems):
    if len(book.worksheets) != 1:
        problems.append(f"{len(book.worksheets)} sheets, not 1")
    alignments = dict(list(ROWS_ALIGNMENTS.items())[:UPLOAD_COLUMNS])
    return sheet_lines(book.worksheets[0], alignments, ["B"], problems)


def book_lines(book, problems):
    lines = []
    for index, sheet in enumerate(book.worksheets):
        told = []
        if index == 0:
            rows = sheet_lines(sheet, LIST_ALIGNMENTS, [], told)
        else:
            rows = sheet_lines(sheet, ROWS_ALIGNMENTS, ROWS_TEXT_COLUMNS, told)
        problems.extend(f"sheet {sheet.title}: {problem}" for problem in told)
        lines.append(f"[{sheet.title}]")
        lines.extend(row.rstrip(",") for row in rows)
    return lines


def main(arguments):
    book_mode = arguments[:1] == ["--book"]
    path = arguments[-1]
    book = openpyxl.load_workbook(path)
    problems = []
    lines = book_lines(book, problems) if book_mode else upload_lines(book, problems)
    for line in lines:
        print(line)
    for problem in problems:
        print(f"openpyxl_cells: {path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    given = sys.argv[1:]
    if len(given) not in (1, 2) or len(given) == 2 and given[0] != "--book":
        sys.exit("usage: python3 openpyxl_cells.py [--book] SHEET.xlsx")
    sys.exit(main(given))
