"""Help > Web-site and Help > Contact Support Team > Ask Question hand the
desktop's opener (a stand-in xdg-open on PATH that records its arguments)
the address as it is: one argument, the web site's address or "mailto:"
and the support address, never a file name such as "./https://...". A build
without a web site (the default) offers no Web-site item; without a support
address Ask Question opens nothing and says so in the log. The program of
the build tree opens the checkout's README from Help > Documentation and F1,
in its own viewer (the desktop's opener is not asked)."""

import os
import re

from varkel_e2e import scenario

ADDRESS = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def opened(record):
    try:
        with open(record) as f:
            return f.read().split("\n")[:-1]
    except FileNotFoundError:
        return []


def choose(v, *path):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    for text in path:
        v.click(v.find(kind="action", contains=text, where=lambda n: not n.has("D")))


@scenario
def main(v):
    bin_folder = v.data("bin")
    os.makedirs(bin_folder)
    record = v.data("opened.txt")
    with open(os.path.join(bin_folder, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s|' \"$#\" \"$@\" >> '%s'\necho >> '%s'\n" % (record, record))
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    v.extra_env["PATH"] = bin_folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
    v.start()

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    v.find(kind="action", contains="About Varkel")
    assert not v.query(kind="action", contains="Web-site"), "Help offers Web-site with nothing to open"
    v.find(kind="action", contains="Documentation")
    v.key("Escape")
    v.key("Escape")
    v.absent(kind="action", contains="About Varkel")
    v.click(v.find(kind="widget", cls="QMdiArea"))
    v.key("F1")
    v.wait(lambda: any(t.has("A") and "README.md" in t.text for t in v.query(kind="tab")), 30,
           "F1 to open the README in front")
    v.find(kind="widget", name="textView", contains="# Varkel", timeout=30)
    assert opened(record) == [], opened(record)

    steps = ((("Contact Support Team", "Ask Question"), "no support address is configured", "mailto:"),)
    for path, missing, scheme in steps:
        before = len(opened(record))
        choose(v, *path)
        v.wait(lambda: len(opened(record)) > before or missing in v.log(), 15,
               "the address to reach the opener or the log to say there is none")
        if missing in v.log():
            assert len(opened(record)) == before, "opened without an address: %r" % opened(record)
            continue
        fields = opened(record)[-1].split("|")
        assert fields[0] == "1", "the opener got %s arguments: %r" % (fields[0], fields)
        assert ADDRESS.match(fields[1]) and fields[1].startswith(scheme), fields[1]
