"""A table of 300 rows, each row's cell holding its own number: after the
wheel scrolled the list the row-number band beside it shows the numbers of
the rows beside them; a click on a number selects that row and Delete removes it and
no other; Ctrl+click on two numbers and Delete removes those two."""

from tables import open_table
from varkel_e2e import scenario


def band(v):
    """The table view: it tells the numbers it drew ("Row numbers 18 19 ...")."""
    return v.find(kind="widget", where=lambda n: n.text.startswith("Row numbers "))


def drawn(v):
    text = band(v).text
    return text.split()[2:] if text.startswith("Row numbers") else []


def first_cells(v, table):
    return [cells[0] for _, cells in v.rows(table)]


def numbers_match_rows(v, table):
    """Each number drawn is the place of a row the list shows, in order."""
    numbers = drawn(v)
    places = [str(int(node.cls) + 1) for node, _ in v.rows(table)]
    return bool(numbers) and numbers == places[: len(numbers)]


def numbers_match_cells(v, table):
    """Each number drawn is the number in the cell of its row (while no row
    was deleted)."""
    numbers = drawn(v)
    cells = [c for c in first_cells(v, table) if c]
    return bool(numbers) and numbers[: len(cells)] == [c[1:] for c in cells[: len(numbers)]]


def number_point(v, table, text):
    """The middle of the row-number band beside the row whose cell is TEXT."""
    row = v.find(kind="row", within=table, where=lambda n: n.text == text)
    view = band(v)
    return (view.x + (table.x - view.x) // 2, row.y + row.h // 2)


@scenario
def main(v):
    rows = b"".join(b"r%d\r\n" % i for i in range(1, 301))
    table = open_table(v, "numbers.csv", rows)
    v.wait(lambda: first_cells(v, table)[:2] == ["r1", "r2"], 15, "the file's rows shown")
    v.wait(lambda: numbers_match_cells(v, table), 15, "the numbers of the first rows")
    top = v.picture()
    view = band(v)
    # The wheel scrolls the list without moving its focus.
    v.mouse_move(*v.rows(table)[3][0].center)
    for _ in range(8):
        v.xdotool("click", "5")
    table = v.find(kind="widget", name="tableList")
    v.wait(lambda: int(first_cells(v, table)[0][1:]) > 20, 15, "the list scrolled down")
    v.wait(lambda: numbers_match_cells(v, table) and numbers_match_rows(v, table), 15,
           "the numbers of the rows scrolled to")
    scrolled = v.picture(save_as="table-row-numbers")
    assert top.colours(view.x, table.y + 40, table.x - view.x, 200) != \
        scrolled.colours(view.x, table.y + 40, table.x - view.x, 200), "the band was not redrawn"

    # A click on a number selects its row: Delete removes that row alone.
    target = first_cells(v, table)[3]
    above, below = first_cells(v, table)[2], first_cells(v, table)[4]
    v.click(number_point(v, table, target))
    v.key("Delete")
    v.wait(lambda: target not in first_cells(v, table), 15, target + " deleted")
    cells = first_cells(v, table)
    assert above in cells and below in cells, cells
    assert cells.index(below) == cells.index(above) + 1, cells

    # Ctrl+click on two numbers, then Delete: those two go.
    first, second = first_cells(v, table)[1], first_cells(v, table)[5]
    v.click(number_point(v, table, first))
    v.xdotool("keydown", "ctrl")
    v.click(number_point(v, table, second))
    v.xdotool("keyup", "ctrl")
    v.key("Delete")
    v.wait(lambda: first not in first_cells(v, table) and second not in first_cells(v, table), 15,
           "the two rows deleted")
    v.wait(lambda: numbers_match_rows(v, table), 15, "the numbers of the rows left")
    assert len([c for c in first_cells(v, table) if c]) > 10
