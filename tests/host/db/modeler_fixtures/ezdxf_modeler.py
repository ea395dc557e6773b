#!/usr/bin/python3
"""What ezdxf reads of drawings' modeler entities. For each drawing named:
a line "ok" when it opens and its audit finds no error (else what went wrong),
then one line per REGION, 3DSOLID and BODY in model space:
"TYPE sat LINES FIRST-LINE" or "TYPE sab BYTES SIGNATURE" or "TYPE none".
With several drawings each report follows a line "== PATH"."""
import sys

import ezdxf


def report(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # any failure to open is the verdict
        print("cannot open: {}: {}".format(type(exc).__name__, exc))
        return
    auditor = doc.audit()
    if auditor.has_errors:
        print("audit: " + "; ".join("{} {}".format(e.code, e.message) for e in auditor.errors[:5]))
        return
    print("ok")
    for e in doc.modelspace():
        if e.dxftype() not in ("REGION", "3DSOLID", "BODY"):
            continue
        if e.has_binary_data:
            print("{} sab {} {}".format(e.dxftype(), len(e.sab), e.sab[:15].decode("latin1")))
        elif e.sat:
            print("{} sat {} {}".format(e.dxftype(), len(e.sat), e.sat[0]))
        else:
            print("{} none".format(e.dxftype()))


for p in sys.argv[1:]:
    if len(sys.argv) > 2:
        print("== " + p)
    report(p)
