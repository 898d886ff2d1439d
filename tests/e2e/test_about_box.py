"""Help > About opens the About box over the main window: its caption, the
program's picture, the description and the notice show; Escape closes it."""

from varkel_e2e import scenario


@scenario
def main(v):
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    v.click(v.find(kind="action", contains="About Varkel"))
    box = v.find(kind="window", text="About Varkel")
    picture_node = v.find(kind="widget", name="1128", within=box)
    text = v.find(kind="widget", name="1011", within=box)
    notice = v.find(kind="widget", name="1012", within=box)
    assert notice.text, "the notice is empty"

    shot = v.picture(save_as="about-box")
    assert not shot.is_blank(picture_node.x, picture_node.y, picture_node.w, picture_node.h), \
        "the picture is blank"
    assert not shot.is_blank(text.x + 4, text.y + 4, text.w - 8, text.h // 3), \
        "the description is blank"

    v.key("Escape")
    v.absent(kind="window", text="About Varkel")
    v.find(kind="widget", cls="QMenuBar")
