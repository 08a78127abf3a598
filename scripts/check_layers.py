#!/usr/bin/env python3
"""Lists every include of the project's own code that runs up a layer.

The layers, from the ground up, are those of ARCHITECTURE.md. A file may
include headers of its own folder and of folders on lower layers; an include
of a folder on its own layer or a higher one is a design fault. Headers of
third-party libraries and of the system are not looked at.

Usage: check_layers.py [--root DIR]   (exit 0: clean, 1: upward includes, 2: usage)
"""
import argparse
import os
import re
import sys

# Each layer lists folders (relative to the project's root). qln_setup stands
# on the shared base beside the launcher; the stand-ins play the programs and
# libraries around the launcher and may use any interface of it.
LAYERS = [
    ["base"],
    ["launcher/process", "launcher/assets", "setup"],
    ["launcher/state"],
    ["launcher/settings"],
    ["launcher/build_update", "launcher/coop", "launcher/mods", "launcher/steam"],
    ["launcher/play"],
    ["launcher/widgets"],
    ["launcher/core"],
    ["launcher/pages"],
    ["launcher/app"],
    ["standins"],
]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(folder):
    """The layer of a folder (the longest listed folder that holds it), or None."""
    best = None
    for level, folders in enumerate(LAYERS):
        for f in folders:
            if folder == f or folder.startswith(f + "/"):
                if best is None or len(f) > len(best[1]):
                    best = (level, f)
    return best


def folder_of_include(root, including_folder, name):
    """The project folder an include names, or None for a header from outside."""
    if os.path.isfile(os.path.join(root, including_folder, name)):
        return os.path.dirname(os.path.normpath(os.path.join(including_folder, name)))
    first = name.split("/", 1)[0]
    for folders in LAYERS:
        for f in folders:
            if os.path.basename(f) == first and "/" in name:
                if os.path.isfile(os.path.join(root, os.path.dirname(f), name)):
                    return os.path.dirname(os.path.join(os.path.dirname(f), name))
    return None


def upward_includes(root):
    found = []
    for top in sorted({folders.split("/", 1)[0] for layer in LAYERS for folders in layer}):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            folder = os.path.relpath(dirpath, root)
            own = layer_of(folder)
            if own is None:
                continue
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, file)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = folder_of_include(root, folder, match.group(1))
                        if target is None:
                            continue
                        theirs = layer_of(target)
                        if theirs is None or theirs[1] == own[1]:
                            continue
                        if theirs[0] >= own[0]:
                            found.append((os.path.relpath(path, root), number, match.group(1), own, theirs))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isdir(os.path.join(root, "launcher")):
        print(f"check_layers: {root} holds no launcher folder", file=sys.stderr)
        return 2
    found = upward_includes(root)
    for path, number, name, own, theirs in found:
        print(f"{path}:{number}: includes \"{name}\" of {theirs[1]} (layer {theirs[0]}) "
              f"from {own[1]} (layer {own[0]}): an include must point down")
    if found:
        print(f"check_layers: {len(found)} include(s) run up a layer", file=sys.stderr)
        return 1
    print("check_layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
