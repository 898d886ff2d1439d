"""Edit > Insert IP Range opens "IP Address Range" on this host's address; the
two addresses typed the wrong way round come into the project box as one
ascending range; Cancel leaves the box as it was."""

from varkel_e2e import scenario


def open_ip_range(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Edit", within=bar))
    v.click(v.find(kind="action", contains="Insert IP Range"))
    return v.find(kind="window", text="IP Address Range")


def parts(v, control, dialog):
    """The four parts of an address control, left to right."""
    box = v.find(kind="widget", name=control, within=dialog)
    found = sorted(v.query(kind="widget", cls="QLineEdit", within=box), key=lambda n: n.x)
    assert len(found) == 4, "the address control shows %d parts" % len(found)
    return found


def type_address(v, part, address):
    v.click(part)
    v.key("ctrl+a")
    v.type(address)


def project_box(v):
    return v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="32882"))


@scenario
def main(v):
    v.start()
    dialog = open_ip_range(v)
    v.find(kind="widget", name="1155", text="Specify a range of IP addresses to scan for shares:",
           within=dialog)
    # Both addresses start on this host's one (0.0.0.0 when it has none).
    first, last = parts(v, "1154", dialog), parts(v, "1158", dialog)
    for part in first + last:
        assert part.text.isdigit() and 0 <= int(part.text) <= 255, "a part shows %r" % part.text
    assert [p.text for p in first] == [p.text for p in last], "the two addresses start apart"

    # The last address first: the range still comes out ascending.
    type_address(v, first[0], "10.0.0.9")
    type_address(v, last[0], "10.0.0.1")
    v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="1158", within=dialog),
           where=lambda n: n.x == last[3].x and n.text == "1")
    picture = v.picture(save_as="ip-range")
    dialog = v.find(kind="window", text="IP Address Range")
    assert not picture.is_blank(dialog.x, dialog.y, dialog.w, dialog.h), "the dialog is blank"
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", text="IP Address Range")
    v.wait(lambda: project_box(v).text == "\\\\[10.0.0.1-10.0.0.9]", 10,
           "the range in the project box")

    # Cancel changes nothing.
    dialog = open_ip_range(v)
    type_address(v, parts(v, "1154", dialog)[0], "192.168.0.1")
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
    v.absent(kind="window", text="IP Address Range")
    assert project_box(v).text == "\\\\[10.0.0.1-10.0.0.9]", "Cancel changed the project box"
