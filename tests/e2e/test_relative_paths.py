"""A folder named relative to the current folder is the folder it names:
`varkel-bench replacefiles printk printq x` run in the folder holding x
replaces every match in x, as with x's absolute path, and nothing outside
it (`diff -r` against copies made with sed); "./x/../x" is the same folder."""

import os
import shutil
import subprocess

from varkel_e2e import make_tree, scenario

TREE = {
    "a.c": "printk(\"one\");\nprintk(\"two\");\n",
    "sub": {"b.h": "#define P printk\n", "c.txt": "no call here\n"},
}


def diff(a, b):
    return subprocess.run(["diff", "-r", a, b], capture_output=True, text=True)


def sed_copy(source, target):
    shutil.copytree(source, target)
    for top, _, files in os.walk(target):
        for name in files:
            subprocess.run(["sed", "-i", "s/printk/printq/g", os.path.join(top, name)], check=True)


@scenario
def main(v):
    bench = os.environ.get("VARKEL_BENCH")
    assert bench and os.path.exists(bench), "VARKEL_BENCH does not name varkel-bench: %r" % bench
    work = v.data("work")
    make_tree(os.path.join(work, "x"), TREE)
    make_tree(os.path.join(work, "y"), TREE)
    pristine = v.data("pristine")
    shutil.copytree(work, pristine)
    expected = v.data("expected")
    sed_copy(os.path.join(pristine, "x"), expected)

    env = dict(os.environ, HOME=v.home, ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
    for given in ("x", "./x/../x"):
        run = subprocess.run([bench, "replacefiles", "printk", "printq", given], cwd=work, env=env,
                             capture_output=True, text=True, timeout=300)
        assert run.returncode == 0, (given, run.returncode, run.stdout, run.stderr)
        assert "3 matches replaced in 2 files, 0 skipped" in run.stdout, (given, run.stdout)
        replaced = diff(os.path.join(work, "x"), expected)
        assert replaced.returncode == 0, "x is not what sed makes:\n" + replaced.stdout
        outside = diff(os.path.join(work, "y"), os.path.join(pristine, "y"))
        assert outside.returncode == 0, "y changed:\n" + outside.stdout
        # Back as it was for the next form of the same folder.
        shutil.rmtree(os.path.join(work, "x"))
        shutil.copytree(os.path.join(pristine, "x"), os.path.join(work, "x"))
