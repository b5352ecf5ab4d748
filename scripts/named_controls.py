#!/usr/bin/env python3
"""Rewrites tests' and the benchmark's use of TForm1's former public control
fields (w.EditCliAdr, f.form().ButtonConn, form.MemoCliHex, ...) into lookups
by objectName: control<QLineEdit>(w, "EditCliAdr"). Idempotent; give it files.

    python3 scripts/named_controls.py tests/app/*.cpp tests/panes/*.cpp ...
"""
import re
import sys

TYPES = {
    "QTabWidget": "PageControl",
    "QWidget": "TabSheet1 TabSheet2",
    "PanePanel": "Panel1 Panel2",
    "PaneSplitter": "Splitter1 Splitter2",
    "TBPMemo": "MemoCliString MemoCliHex MemoSrvString MemoSrvHex",
    "SendBox": "EditCliSend EditSrvSend",
    "QGroupBox": "GroupBoxCliSend GroupBoxSrvSend",
    "QPushButton": "ButtonCliString ButtonCliHex ButtonSrvString ButtonSrvHex ButtonConn ButtonSrvList",
    "QCheckBox": "ChBoxCliLocEcho ChBoxCliCR ChBoxCliLF ChBoxSrvLocEcho ChBoxSrvCR ChBoxSrvLF",
    "QLineEdit": "EditCliAdr EditCliPort EditCliFromPort EditSrvPort",
    "QLabel": "LabelCliAdr LabelCliPort LabelCliFromPort LabelSrvAdr LabelSrvPort LabelSrvConn",
    "RadioGroup": "RadioGroupCliProto RadioGroupSrvProto",
    "QComboBox": "CBoxSrvAdr CBoxSrvConn",
    "TWSocket": "WSocketCli",
    "TWSocketServer": "WSocketServer",
    "QMenu": "PMMemoStr PMMemoHex",
    "QAction": "FindinHexMemo FindinthisMemoStr SavetoFileStr SaveSelectedtoFileStr CopyStr "
               "SelectAllStr ClearStr FindinStringMemo FindinthisMemoHex SavetoFileHex "
               "SaveSelectedtoFileHex CopyHex SelectAllHex ClearHex",
    "TFindDialog": "FindDialog",
}
TYPE_OF = {name: kind for kind, names in TYPES.items() for name in names.split()}

# The window as the tests and the benchmark name it: w, form, window (or a
# member so named: page.w), or a fixture's form() (f.form(), f1.form(),
# window.form(), fixture.form()).
WINDOW = r"(?<![\w.>])((?:\w+\.)?(?:w|form|window)|\w+\.form\(\))"
FIELD = re.compile(WINDOW + r"\s*(\.|->)\s*(" + "|".join(TYPE_OF) + r")\b(?!\s*\()")


def rewrite(match):
    window, arrow, name = match.groups()
    if arrow == "->":
        window = "*" + window
    return f'control<{TYPE_OF[name]}>({window}, "{name}")'


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    new = FIELD.sub(rewrite, text)
    if new != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(new)
        print(path)
