"""A folder's names show in the panel in the language's order, not by
character codes: marks before digits before letters, case aside, and a
digit at a time (a10 before A2); a name outside ASCII takes its place
beside its letter."""

from varkel_e2e import make_tree, scenario

# In the order a panel shows them; character codes would put "a-b" and "a.b"
# first and "a_b" after the digits.
ASCII = ["a_b.txt", "a-b.txt", "a.b.txt", "a10.txt", "A2.txt", "b.txt"]
WIDER = ["a_b.txt", "a-b.txt", "a.b.txt", "a10.txt", "A2.txt", "b.txt", "é.txt", "f.txt"]


def file_order(v, panel):
    return [cells[0] for _, cells in v.rows(panel) if cells[0].endswith(".txt")]


@scenario
def main(v):
    plain = make_tree(v.data("plain"), {name: "x" for name in reversed(ASCII)})
    wider = make_tree(v.data("wider"), {name: "x" for name in reversed(WIDER)})
    v.start()
    v.open_file_manager()
    for folder, expected in ((plain, ASCII), (wider, WIDER)):
        panel = v.go_to_folder(folder)
        v.wait(lambda: file_order(v, panel) == expected, 30,
               f"the names of {folder} in order {expected}")
    v.picture(save_as="panel-name-order")
