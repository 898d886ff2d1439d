"""Settings that cannot be written are said, and never hold the end of a
run. With the program's folder and the settings folder read-only, the start
says that what is changed will not be kept; a SIGTERM still ends the run at
once; and the next start, on a disk that takes the settings again, says in
its log and on the screen that the last run could not write them."""

import os
import signal

from varkel_e2e import scenario


@scenario
def main(v):
    config = os.path.join(v.home, ".config", "Varkel")
    os.makedirs(config)
    setup = "\n".join('mount --bind "{0}" "{0}" && mount -o remount,ro,bind "{0}"'.format(folder)
                      for folder in (v.program_dir, config))
    if not v.in_mount_namespace(setup):
        return

    v.start()
    box = v.message_box()
    said = v.find(kind="widget", within=box, contains="The settings cannot be written to " + config)
    assert "Read-only file system" in said.text, said.text
    v.click(v.find(kind="widget", cls="QPushButton", within=box))
    v.absent(kind="window", cls="QMessageBox")

    os.kill(v.proc.pid, signal.SIGTERM)
    assert v.wait_exit(30) == 0

    # The next start on the program's own folder, which may be written.
    os.rename(v.path("varkel-real"), v.program)
    v.start(wait_window=False)
    box = v.message_box()
    said = v.find(kind="widget", within=box, contains="At the end of the last run: The settings")
    assert config in said.text, said.text
    v.picture(save_as="settings-not-written-said")
    v.click(v.find(kind="widget", cls="QPushButton", within=box))
    v.wait_started()
    assert "At the end of the last run: The settings could not be written to " + config in v.log()
    v.exit_by_menu()
