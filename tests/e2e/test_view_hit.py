"""From a found file to its hits: View on a result opens the file in the
viewer with the search word highlighted, each F3 selects the next hit and
scrolls it into view, and the F3 after the last one tells that the search
came round to where it started."""

import time

from varkel_e2e import make_tree, scenario

LINES = ["line %03d" % i for i in range(300)]
LINES[5] += " quokka first"
LINES[150] += " the quokka again"
LINES[280] += " last QUOKKA"


def red_share(picture, node):
    # The first lines, where the first hit is: highlighted words are red.
    return picture.share_of(node.x, node.y, min(node.w, 500), 150,
                            lambda c: c[0] > 180 and c[1] < 90 and c[2] < 90)


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"long.txt": "\n".join(LINES) + "\n", "other.txt": "x\n"})
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), "quokka")
    v.key("Return")
    results = v.find(kind="widget", name="1040")
    # The results group may still be moving when the row first shows:
    # click the row once two readings half a second apart agree.
    row = v.find(kind="row", within=results, contains="long.txt", timeout=30)
    for _ in range(20):
        time.sleep(0.5)
        again = v.find(kind="row", within=results, contains="long.txt")
        if (again.x, again.y) == (row.x, row.y):
            break
        row = again
    v.click(row)
    v.click(v.find(kind="widget", cls="QPushButton", name="6"))

    text = v.find(kind="widget", name="textView", contains="line 000", timeout=20)
    v.find(kind="tab", text="long.txt", where=lambda n: n.has("A"))
    v.find(kind="widget", name="textView", where=lambda n: n.has("F"))
    assert red_share(v.picture(save_as="view-hit-open"), text) > 0.0003, \
        "the search word is not highlighted"

    def after_f3(line_text, word):
        v.key("F3")
        v.find(kind="widget", name="textView", contains=line_text)
        v.find(kind="selection", text=word,
               where=lambda n: n.parent is not None and n.parent.name == "textView")

    after_f3("line 005 quokka first", "quokka")
    after_f3("line 150 the quokka again", "quokka")
    assert "line 000" not in v.find(kind="widget", name="textView").text, "the view did not scroll"
    after_f3("line 280 last QUOKKA", "QUOKKA")
    v.picture(save_as="view-hit-last")

    # Past the last hit: round to the start, and the notice says so.
    v.key("F3")
    notice = v.find(kind="window", cls="QDialog", name="CMsgReachStartPoint")
    v.find(kind="widget", within=notice, contains="reached the starting point")
    v.picture(save_as="view-hit-reach-start")
    v.key("Return")
    v.absent(kind="window", name="CMsgReachStartPoint")
    v.find(kind="widget", name="textView", contains="line 005 quokka first")
