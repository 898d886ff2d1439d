"""The program names things as a Linux desktop does: Tools > Options offers
"Start at login" and the hot key "Super+F" (the settings file keeps its
stored "Win + F"), the plug-in filters page and the language descriptors
are spelled out, Edit offers "Paste", and Tools > Customize Interface offers
the widget styles Qt has as themes ("Fusion" first), not the names of a
Windows toolkit's themes."""

from varkel_e2e import scenario


def open_options(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Options..."))
    return v.find(kind="window", name="CToolsOptions")


@scenario
def main(v):
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Edit", within=bar))
    v.find(kind="action", where=lambda n: n.text.startswith("Paste") and "Ctrl+V" in n.text)
    assert not v.query(kind="action", where=lambda n: n.text.startswith("Past ")), "a Past item"
    v.key("Escape")
    v.key("Escape")

    dialog = open_options(v)
    tree = v.find(kind="widget", name="1002", within=dialog)
    v.find(kind="row", text="Language descriptors", within=tree)
    v.find(kind="row", text="All extensions - plug-in filters (*) view", within=tree)
    v.find(kind="row", where=lambda n: n.text.startswith("Start at login"), within=dialog)
    hot_key = v.find(kind="row", where=lambda n: n.text.startswith("Hot key |"), within=dialog)
    assert "Super+F" in hot_key.text, hot_key.text
    for windows_word in ("Win +", "AutoStart", "Windows shortcut", "IFilter", ".exe"):
        assert not v.query(kind="row", contains=windows_word, within=dialog), windows_word
    v.picture(save_as="options-linux-words")
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    # OK writes the settings; the hot key keeps the form stored files use.
    v.wait(lambda: "WINSHORTCUT" in v.text_file("Varkel.ini"), 20, "the settings written on OK")
    text = v.text_file("Varkel.ini")
    assert "Win + F" in text and "Super+" not in text, "the stored hot key changed form"

    # The themes are Qt's styles; the one picked is kept by OK.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Customize Interface"))
    dialog = v.find(kind="window", name="CCustomizeInterfaceDlg")
    theme = v.find(kind="widget", name="1173", within=dialog)
    assert theme.text == "Fusion", theme.text
    v.click(theme)
    windows = v.find(kind="row", text="Windows")
    assert not v.query(kind="row", contains="Office"), "a Windows toolkit theme offered"
    assert not v.query(kind="row", contains="Visual Studio"), "a Windows toolkit theme offered"
    v.picture(save_as="theme-list")
    v.click(windows)
    v.find(kind="widget", name="1173", text="Windows", within=dialog)
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CCustomizeInterfaceDlg")
    v.wait(lambda: "PAINT_THEME=1" in v.text_file("Varkel.ini").replace(" ", ""), 20,
           "the theme kept in the settings")
