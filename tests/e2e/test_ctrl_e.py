"""Ctrl+E opens the two-panel file manager even while the search box has
the keyboard focus (a text field must not take it as "end of line"), and
the text typed in the box stays as it was."""

from varkel_e2e import scenario


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


@scenario
def main(v):
    v.start()
    before = len(tabs(v))
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    edit = v.find(kind="widget", cls="QLineEdit", within=search)
    v.fill(edit, "quokka")
    v.key("Home")
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 1, 20, "a new window tab")
    # The new window is the active one: its two panels list "/".
    window = v.find(kind="widget", cls="QMdiSubWindow", text="/", where=lambda n: n.w > 300)
    panels = v.query(kind="widget", name="CViewPicturesList", within=window)
    assert len(panels) == 2, "the two-panel window shows %d panels" % len(panels)
    for panel in panels:
        v.find(kind="row", within=panel, contains="etc")
    v.find(kind="widget", cls="QLineEdit", within=search, text="quokka")

    # The same from the path box: a second window.
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.click(v.find(kind="widget", cls="QLineEdit", within=path))
    v.key("ctrl+e")
    v.wait(lambda: len(tabs(v)) == before + 2, 15, "a second window tab")
    v.picture(save_as="ctrl-e")
