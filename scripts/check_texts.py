#!/usr/bin/env python3
"""Lists texts a player reads that are not marked for translation.

Every text the launcher and qln_setup show goes through tr, trf, trn, trc or
N_ (base/translate.h), so that xgettext finds it for the catalogues. This
check reads the C++ sources and names the string literals that a player would
read but that no marking call holds:

- a literal given to a call that shows text: Dear ImGui's text and widget
  calls (Text, Button, Selectable, Checkbox, SetTooltip, BeginTabItem...), our
  widgets' text parameters (sectionHeader, settingRow, helpText, optionRow,
  mutedText, iconLabel...) and qln_setup's report lines; only the part before
  an ImGui "##" counts, so a bare ID such as "##volume" is left alone;
- a literal that starts like prose (a capital letter, then a space) assigned to
  a field or variable that holds a status, message, help, hint, title, label or
  reason, returned like a sentence, or kept in a text constant (kName = "...");
- a literal inside a marking call that xgettext cannot extract (tr(a ? "x" : "y")).

Usage: check_texts.py [--root DIR] [FOLDER...]
  FOLDERs are relative to the root (default: launcher setup).
  Exit 0: every text is marked; 1: texts are listed; 2: usage.
"""
import argparse
import os
import re
import sys

# The marking calls and the argument (from 0) that holds the English text.
MARKERS = {"tr": (0,), "trf": (0,), "trn": (0, 1), "trc": (1,), "N_": (0,)}

# Calls whose text arguments reach the screen or the player's terminal.
SHOWN = {
    # Dear ImGui
    "Text", "TextUnformatted", "TextWrapped", "TextDisabled", "TextColored", "LabelText", "BulletText",
    "SeparatorText", "Button", "SmallButton", "Selectable", "Checkbox", "RadioButton", "MenuItem",
    "BeginMenu", "BeginPopupModal", "SetTooltip", "BeginTabItem", "TabItemButton", "CollapsingHeader",
    "TreeNode", "Combo", "BeginCombo", "SliderInt", "SliderFloat", "DragInt", "InputText",
    "InputTextWithHint", "ProgressBar", "TableSetupColumn",
    # our widgets (launcher/widgets)
    "sectionHeader", "settingRow", "helpText", "optionRow", "checkboxRow", "colouredText",
    "colouredTextWrapped", "mutedText", "mutedTextWrapped", "fittedText", "iconLabel",
    # qln_setup's human lines
    "reportError", "reportDetail", "reportLine",
}

# Calls that only wrap their argument: a literal in them is judged by what
# holds the call.
TRANSPARENT = {"string", "string_view"}

# Fields and variables that hold a text for the player.
TEXT_FIELD = re.compile(
    r"(status|statusText|message|Message|help|hint|title|why|failure|headline|question|label|Label|button|"
    r"explanation|reason|tooltip|Tooltip|notice|note)$")

# A literal that starts like a sentence or a title: a capital letter, a word, a space.
PROSE_START = re.compile(r"^[A-Z][\w'’-]*\s")
SENTENCE_END = re.compile(r"([.!?]|\.\.\.|:)\s*$")

# What is never translated, though it is shown.
ALLOWED_TEXTS = {
    # the names of the game, the program, products and services
    "Quillon", "Hearthmoor", "Steam", "Discord", "Epic Online Services", "QuillonLauncher", "qln_setup",
    # abbreviations every language keeps
    "LAN", "CPU", "GPU", "CHD",
    # the join code's form, shown as a hint in its field
    "XXXX-XXXX",
}

# Files whose texts are written into files, not shown: the support file's
# contents stay in English for whoever reads it to help.
ALLOWED_FILES = {
    "launcher/support_file/support_file.cpp",
}

# File names (run_log.txt, eos.ini, SLES_246.80) stay as they are on the disk.
FILE_NAME = re.compile(r"^[\w.-]+\.(txt|ini|sh|example|\d+)$")

# A shown literal with no letter in its visible part (punctuation, "%s", "%d%%",
# an icon) has nothing to translate.
HAS_LETTERS = re.compile(r"[A-Za-z]")
FORMAT_ONLY = re.compile(r"^(\s|%[-+ #0-9.]*[a-zA-Z]|[^A-Za-z])*$")

TOKEN = re.compile(
    r"""(?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")"""
    r"""|(?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")"""
    r"""|(?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')"""
    r"""|(?P<comment>//[^\n]*|/\*.*?\*/)"""
    r"""|(?P<pp>^[ \t]*\#[^\n]*(?:\\\n[^\n]*)*)"""
    r"""|(?P<id>[A-Za-z_]\w*)"""
    r"""|(?P<num>\d[\w.']*)"""
    r"""|(?P<op>\+=|->|::|[()\[\]{},;=?:+<>!&|*-])"""
    r"""|(?P<other>\S)""",
    re.S | re.M)


def unescape(body):
    """A literal's text as it reads: escapes undone, line breaks and tabs as spaces."""
    return re.sub(r"\\(.)", lambda m: {"n": " ", "t": " "}.get(m.group(1), m.group(1)), body)


def tokenize(source):
    """Tokens as [kind, value, line, start, end]; comments and preprocessor
    lines are left out, and adjacent string literals become one."""
    tokens = []
    line = 1
    pos = 0
    for m in TOKEN.finditer(source):
        line += source.count("\n", pos, m.start())
        pos = m.start()
        kind = m.lastgroup
        if kind in ("comment", "pp"):
            continue
        if kind == "raw":
            tokens.append(["str", m.group("rawbody"), line, m.start(), m.end()])
        elif kind == "str":
            body = m.group("str")
            body = unescape(body[body.index('"') + 1:-1])
            if tokens and tokens[-1][0] == "str":
                tokens[-1][1] += body
                tokens[-1][4] = m.end()
            else:
                tokens.append(["str", body, line, m.start(), m.end()])
        else:
            tokens.append([kind, m.group(kind), line, m.start(), m.end()])
    return tokens


def visible(text):
    """The part of a label ImGui shows: before "##" (and "###")."""
    return text.split("##", 1)[0]


class Scanner:
    def __init__(self, path, shown_name):
        self.path = path
        self.shown_name = shown_name
        self.findings = []

    def report(self, line, text, why):
        self.findings.append(f"{self.shown_name}:{line}: {why}: \"{text}\"")

    def scan(self, source):
        tokens = tokenize(source)
        # Each open bracket: [bracket, call name or None, argument index, token index]
        stack = []
        for i, (kind, value, line, _, _) in enumerate(tokens):
            if kind == "op" and value in "([{":
                name = None
                if value == "(" and i > 0 and tokens[i - 1][0] == "id":
                    name = tokens[i - 1][1]
                stack.append([value, name, 0, i])
            elif kind == "op" and value in ")]}":
                if stack:
                    stack.pop()
            elif kind == "op" and value == ",":
                if stack:
                    stack[-1][2] += 1
            elif kind == "str":
                self.judge(tokens, i, stack)

    def enclosing_call(self, stack):
        """The innermost call around a literal, seen through grouping parentheses
        and wrappers; None when a brace or bracket comes first."""
        for bracket, name, _, _ in reversed(stack):
            if bracket != "(":
                return None
            if name is not None and name not in TRANSPARENT:
                return name
        return None

    def judge(self, tokens, i, stack):
        kind, text, line = tokens[i][:3]
        whole_arg = (tokens[i - 1][1] in ("(", ",") and i + 1 < len(tokens) and tokens[i + 1][1] in (")", ","))
        if stack and stack[-1][0] == "(" and stack[-1][1] in MARKERS:
            marker, arg = stack[-1][1], stack[-1][2]
            if arg in MARKERS[marker] and not whole_arg:
                self.report(line, text, f"xgettext cannot read this text inside {marker}()")
            return  # marked, or an argument of a marked format
        shown = visible(text)
        if (not HAS_LETTERS.search(shown) or FORMAT_ONLY.match(shown) or shown.strip() in ALLOWED_TEXTS
                or FILE_NAME.match(shown.strip())):
            return
        call = self.enclosing_call(stack)
        if call is not None:
            if call in SHOWN:
                self.report(line, text, f"unmarked text shown by {call}()")
            return
        if not PROSE_START.match(shown):
            return
        target = self.assigned_to(tokens, i)
        if target == "return":
            if SENTENCE_END.search(shown):
                self.report(line, text, "unmarked sentence returned")
        elif target and TEXT_FIELD.search(target):
            self.report(line, text, f"unmarked text given to {target}")
        elif target and re.match(r"k[A-Z]\w*$", target):
            self.report(line, text, f"unmarked text constant {target}")

    @staticmethod
    def assigned_to(tokens, i):
        """What the statement around token i gives the literal to: the name left
        of its "=" or "+=", "return", or None."""
        depth = 0
        j = i - 1
        while j >= 0:
            kind, value = tokens[j][:2]
            if kind == "op":
                if value in ")]":
                    depth += 1
                elif value in "([":
                    if depth == 0:
                        return None
                    depth -= 1
                elif depth == 0 and value in (";", "{", "}", ","):
                    return None
                elif depth == 0 and value in ("=", "+="):
                    k = j - 1
                    while k >= 0 and tokens[k][1] in ("]", ")"):
                        k -= 1
                    return tokens[k][1] if k >= 0 and tokens[k][0] == "id" else None
            elif kind == "id" and value == "return" and depth == 0:
                return "return"
            j -= 1
        return None


def source_files(root, folder):
    top = os.path.join(root, folder)
    if os.path.isfile(top):
        yield top
        return
    for base, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".h", ".cc", ".hpp")):
                yield os.path.join(base, name)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("folders", nargs="*", default=["launcher", "setup"])
    try:
        args = parser.parse_args(argv)
    except SystemExit:
        return 2
    root = os.path.abspath(args.root)
    findings = []
    for folder in args.folders:
        if not os.path.exists(os.path.join(root, folder)):
            print(f"check_texts: no folder {folder} under {root}", file=sys.stderr)
            return 2
        for path in source_files(root, folder):
            if os.path.relpath(path, root) in ALLOWED_FILES:
                continue
            with open(path, encoding="utf-8") as f:
                source = f.read()
            scanner = Scanner(path, os.path.relpath(path, root))
            scanner.scan(source)
            findings += scanner.findings
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} text(s) a player reads are not marked for translation "
              "(tr, trf, trn, trc, or N_ in a table).", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
