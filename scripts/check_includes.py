#!/usr/bin/python3
"""Fails when a source file includes a header of a layer it may not use.

The rules are the include table of docs/architecture.md (between the
include-table markers): each row names a folder and the folders (or single
headers) its files may include besides their own folder. A folder entry means
the headers directly in that folder, not those of its subfolders, which are
layers of their own. A file belongs to the deepest folder that has a row.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "docs" / "architecture.md"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".in"}


def read_rules():
    text = TABLE.read_text(encoding="utf-8")
    match = re.search(r"<!-- include-table -->(.*?)<!-- /include-table -->", text, re.S)
    if not match:
        sys.exit(f"{TABLE}: no include table between <!-- include-table --> markers")
    rules = {}
    for line in match.group(1).splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`").rstrip("/")
        allowed = re.findall(r"`([^`]+)`", cells[1])
        rules[folder] = [entry.rstrip("/") if entry.endswith("/") else entry for entry in allowed]
    return rules


def layer_of(path, rules):
    parts = path.parent.parts
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        if folder in rules:
            return folder
    return None


def allowed(header, folder, entries):
    header_folder = str(pathlib.PurePosixPath(header).parent)
    for entry in [folder] + entries:
        if entry == "*":
            return True
        if entry == header or entry == header_folder:
            return True
    return False


def main():
    rules = read_rules()
    failures = []
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT)
        if relative.parts[0].startswith((".", "build")) or path.suffix not in SOURCE_SUFFIXES:
            continue
        folder = layer_of(relative, rules)
        if folder is None:
            failures.append(f"{relative}: its folder has no row in the include table")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and not allowed(match.group(1), folder, rules[folder]):
                failures.append(f"{relative}:{number}: {folder}/ may not include \"{match.group(1)}\"")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} include(s) against the table in docs/architecture.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
