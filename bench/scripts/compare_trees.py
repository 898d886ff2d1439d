#!/usr/bin/env python3
"""Compares two copies of a tree item by item without following links:
the kind, the mode bits, the owner, the size, the last-write time to the
nanosecond (and with --atime the access time; with --no-folder-times a
folder's times are not compared), a link's target, and a file's bytes.
Prints each difference and exits 1 when there is one.

    compare_trees.py [--atime] [--no-bytes] [--no-folder-times] A B
"""
import filecmp
import os
import stat
import sys


def walk(root):
    items = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            items[os.path.relpath(path, root)] = os.lstat(path)
    items["."] = os.lstat(root)
    return items


def main(argv):
    atime = "--atime" in argv
    content = "--no-bytes" not in argv
    folder_times = "--no-folder-times" not in argv
    a, b = [x for x in argv if not x.startswith("--")]
    left, right = walk(a), walk(b)
    differences = 0
    for rel in sorted(set(left) | set(right)):
        if rel not in left or rel not in right:
            print("only in %s: %s" % (a if rel in left else b, rel))
            differences += 1
            continue
        x, y = left[rel], right[rel]
        fields = [("mode", x.st_mode, y.st_mode), ("owner", (x.st_uid, x.st_gid), (y.st_uid, y.st_gid))]
        if folder_times or not stat.S_ISDIR(x.st_mode):
            fields.append(("write time", x.st_mtime_ns, y.st_mtime_ns))
        if not stat.S_ISDIR(x.st_mode):
            fields.append(("size", x.st_size, y.st_size))
        if atime and not stat.S_ISLNK(x.st_mode):
            fields.append(("access time", x.st_atime_ns, y.st_atime_ns))
        for what, p, q in fields:
            if p != q:
                print("%s: %s %s != %s" % (rel, what, p, q))
                differences += 1
        if stat.S_ISLNK(x.st_mode) and os.readlink(os.path.join(a, rel)) != os.readlink(os.path.join(b, rel)):
            print("%s: link target differs" % rel)
            differences += 1
        if content and stat.S_ISREG(x.st_mode) and not filecmp.cmp(os.path.join(a, rel), os.path.join(b, rel), shallow=False):
            print("%s: bytes differ" % rel)
            differences += 1
    print("%d items, %d differences" % (len(left), differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
