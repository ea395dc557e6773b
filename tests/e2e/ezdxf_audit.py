#!/usr/bin/python3
"""Prints "ok" when ezdxf opens the drawing without recovery and its audit
finds no error; otherwise one line saying what went wrong."""
import sys

import ezdxf

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as exc:  # any failure to open is the verdict
    print("cannot open: {}: {}".format(type(exc).__name__, exc))
    sys.exit(1)
auditor = doc.audit()
if auditor.has_errors:
    print("audit: " + "; ".join("{} {}".format(e.code, e.message) for e in auditor.errors[:5]))
    sys.exit(1)
print("ok")
