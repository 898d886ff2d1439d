"""Help > About opens the About box over the main window: its caption, the
program's picture, the version "varkel --version" prints, the description and
the notice show; Escape closes it. "varkel --help" lists the options; both
answer without a display and start nothing."""

import re
import subprocess

from varkel_e2e import scenario


def run_alone(v, option):
    env = v.env()
    env.pop("DISPLAY")
    done = subprocess.run([v.program, option], env=env, cwd=v.program_dir,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, (option, done.returncode, done.stderr)
    return done.stdout


@scenario
def main(v):
    version = run_alone(v, "--version").strip()
    assert re.fullmatch(r"Varkel \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}(-modified)?|unknown)\)",
                        version), version
    usage = run_alone(v, "--help")
    assert usage.startswith("Usage: varkel"), usage
    for option in ("-auto", "--version", "--help", "FILE|FOLDER"):
        assert option in usage, (option, usage)

    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    v.click(v.find(kind="action", contains="About Varkel"))
    box = v.find(kind="window", text="About Varkel")
    picture_node = v.find(kind="widget", name="1128", within=box)
    text = v.find(kind="widget", name="1011", within=box)
    assert text.text.startswith(version), (text.text, version)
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
