#!/usr/bin/python3
"""Checks a drawing file the host wrote against the file it was read from.

Usage: ezdxf_check.py <input.dxf> <written.dxf>

Both are opened with ezdxf (readfile, falling back to recover) and audited. The
written file passes when it opens at least as easily as the input (no recover
needed where the input did without) and its audit reports no error kind more
often than the input's audit did. Prints one line; exit status 0 on success.
"""
import collections
import sys

import ezdxf
from ezdxf import recover


def load(path):
    """Returns (doc, auditor, how) where how is 'readfile', 'recover' or an error text."""
    try:
        doc = ezdxf.readfile(path)
        how = "readfile"
    except Exception:  # ezdxf raises many kinds; any of them means readfile failed
        try:
            doc, _ = recover.readfile(path)
            how = "recover"
        except Exception as exc:
            return None, None, "cannot open ({}: {})".format(type(exc).__name__, str(exc)[:120])
    try:
        auditor = doc.audit()
    except Exception as exc:  # the auditor itself fails on some drawings
        auditor = AuditCrash(exc)
    return doc, auditor, how


class AuditCrash:
    """Stands for an audit that raised: one error of the exception's kind."""

    def __init__(self, exc):
        self.errors = [collections.namedtuple("Error", "code message")(
            "audit raised " + type(exc).__name__, "audit raised {}: {}".format(type(exc).__name__, exc))]


def error_kinds(auditor):
    return collections.Counter(e.code for e in auditor.errors)


def entity_count(doc):
    return sum(len(layout) for layout in doc.layouts)


def main():
    if len(sys.argv) != 3:
        print("usage: ezdxf_check.py <input.dxf> <written.dxf>")
        return 2
    src, out = sys.argv[1], sys.argv[2]
    in_doc, in_audit, in_how = load(src)
    out_doc, out_audit, out_how = load(out)
    if out_doc is None:
        print("FAIL: written file: {} (input: {})".format(out_how, in_how))
        return 1
    problems = []
    if in_how == "readfile" and out_how != "readfile":
        problems.append("written file needs recover, the input did not")
    new_errors = error_kinds(out_audit)
    if in_doc is not None:
        new_errors -= error_kinds(in_audit)
    if new_errors:
        messages = [e.message for e in out_audit.errors if new_errors.get(e.code)]
        problems.append("{} new audit error(s): {}".format(sum(new_errors.values()), "; ".join(messages[:3])))
    counts = "entities in {} out {}".format(entity_count(in_doc) if in_doc else "-", entity_count(out_doc))
    if problems:
        print("FAIL: {} [input {}, written {}; {}]".format("; ".join(problems), in_how, out_how, counts))
        return 1
    print("OK: written file opens with {} (input: {}); {}; audit errors {}".format(
        out_how, in_how, counts, len(out_audit.errors)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
