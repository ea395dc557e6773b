#!/usr/bin/python3
"""Checks a drawing file the host wrote against the file it was read from.

Usage: ezdxf_check.py <input.dxf> <written.dxf>

Both are opened with ezdxf (readfile, falling back to recover) and audited. The
written file passes when it opens at least as easily as the input (no recover
needed where the input did without), its audit reports no error kind more
often than the input's audit did, and every entity of every block, model and
paper space keeps every attribute ezdxf reads, in the same order: its DXF
attributes (an unset one counts as its default), vertices, attributes, control
and fit points, knots, weights, boundary paths, faces, text and extended data.
Prints one line; exit status 0 on success.
"""
import collections
import math
import re
import sys

import ezdxf
from ezdxf import recover
from ezdxf.math import Vec2, Vec3

# Members beyond the DXF attributes that hold an entity's data.
EXTRA = ["vertices", "attribs", "control_points", "fit_points", "knots", "weights", "paths", "pattern",
         "gradient", "seeds", "text", "boundary_path", "acis_data", "frozen_layers", "faces", "edges",
         "creases", "context", "xtags"]
MAX_DEPTH = 8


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


# ---- what an entity holds ------------------------------------------------------------

UNICODE_ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def plain_text(s):
    # "\U+00B0" and the character itself are one text: files before R2007 spell
    # characters outside their code page so; ezdxf leaves the escape as it is.
    return UNICODE_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), s)


def ser(v, depth=0):
    if depth > MAX_DEPTH:
        return "<deep>"
    if isinstance(v, (Vec3, Vec2)):
        return tuple(v)
    if isinstance(v, str):
        return plain_text(v)
    if isinstance(v, (int, float, bool)) or v is None:
        return v
    if isinstance(v, bytes):
        return v.hex()
    if isinstance(v, dict):
        return {str(k): ser(x, depth + 1) for k, x in v.items()}
    if hasattr(v, "dxftype") and hasattr(v, "dxf"):
        return content(v, depth + 1)
    try:
        items = list(v)
    except TypeError:
        items = None
    if items is not None:
        return [ser(x, depth + 1) for x in items]
    d = {}
    names = list(getattr(v, "__dict__", {}).keys()) + list(getattr(v, "__slots__", ()))
    for k in names:
        if k.startswith("_") or k in ("doc", "entity"):
            continue
        try:
            d[k] = ser(getattr(v, k), depth + 1)
        except Exception:  # a property that needs what a loose object lacks
            pass
    return {"<" + type(v).__name__ + ">": d}


def attribute_names(e):
    """The attributes set, and those with a default (so unset equals default)."""
    keys = set(e.dxf.all_existing_dxf_attribs())
    for k in e.dxf.dxfattribs._attribs:  # ezdxf 0.18 has no public list of them
        try:
            if e.dxf.is_supported(k) and e.dxf.dxf_default_value(k) is not None:
                keys.add(k)
        except Exception:
            pass
    return keys


def content(e, depth=0):
    d = {}
    for k in sorted(attribute_names(e)):
        try:
            v = e.dxf.get_default(k)
        except Exception:
            continue
        if v is not None:
            d[k] = ser(v, depth)
    for name in EXTRA:
        if hasattr(type(e), name) or name in getattr(e, "__dict__", {}):
            try:
                d["." + name] = ser(getattr(e, name), depth)
            except Exception as exc:
                d["." + name] = "<error {}>".format(type(exc).__name__)
    if e.xdata:
        d[".xdata"] = ser({k: list(v) for k, v in e.xdata.data.items()}, depth)
    if e.dxftype() == "MTEXT":
        # The direction is one attribute, given as a vector (11) or an angle (50).
        for k in ("rotation", "text_direction"):
            d.pop(k, None)
        d[".direction"] = round(e.get_rotation() % 360.0, 9) % 360.0
    return d


def same_number(a, b):
    return a == b or (math.isnan(a) and math.isnan(b)) or abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def differences(a, b, path, out, ignore):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k in ignore:
                continue
            if k not in a or k not in b:
                out.append("{}.{}: {!r} became {!r}".format(path, k, a.get(k, "<none>"), b.get(k, "<none>")))
            else:
                differences(a[k], b[k], path + "." + k, out, ignore)
    elif isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        if len(a) != len(b):
            out.append("{}: {} items became {}".format(path, len(a), len(b)))
        else:
            for i, (x, y) in enumerate(zip(a, b)):
                differences(x, y, "{}[{}]".format(path, i), out, ignore)
    elif isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        if not same_number(a, b):
            out.append("{}: {!r} became {!r}".format(path, a, b))
    elif a != b:
        out.append("{}: {!r} became {!r}".format(path, a, b))


def r12_viewport_limits(e):
    # ezdxf 0.18 does not take an R12 viewport's view from its extended data
    # and reports defaults: only what it did read can be compared.
    return set(attribute_names(e)) - set(e.dxf.all_existing_dxf_attribs())


def attribute_changes(in_doc, out_doc):
    r12 = in_doc.dxfversion <= "AC1009"
    # R12 files need no handles; ezdxf makes up its own for them.
    base_ignore = {"handle", "owner"} if r12 else set()
    changes = []
    written = {blk.name.upper(): blk for blk in out_doc.blocks}
    for blk in in_doc.blocks:
        source = list(blk)
        other = written.get(blk.name.upper())
        if other is None:
            if source:
                changes.append("block {} with {} entities is missing".format(blk.name, len(source)))
            continue
        target = list(other)
        if len(source) != len(target):
            changes.append("block {}: {} entities became {}".format(blk.name, len(source), len(target)))
            continue
        for x, y in zip(source, target):
            where = "{} {} #{}".format(blk.name, x.dxftype(), x.dxf.get("handle", "?"))
            if x.dxftype() != y.dxftype():
                changes.append("{}: became {}".format(where, y.dxftype()))
                continue
            ignore = set(base_ignore)
            if r12 and x.dxftype() == "VIEWPORT":
                ignore |= r12_viewport_limits(x) | {".frozen_layers"}
            found = []
            differences(content(x), content(y), "", found, ignore)
            changes.extend(where + p for p in found)
    return changes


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
    compared = "not compared"
    if in_doc is not None:
        changes = attribute_changes(in_doc, out_doc)
        compared = "attributes kept"
        if changes:
            problems.append("{} attribute change(s): {}".format(len(changes), "; ".join(changes[:4])))
    counts = "entities in {} out {}".format(entity_count(in_doc) if in_doc else "-", entity_count(out_doc))
    if problems:
        print("FAIL: {} [input {}, written {}; {}]".format("; ".join(problems), in_how, out_how, counts))
        return 1
    print("OK: written file opens with {} (input: {}); {}; {}; audit errors {}".format(
        out_how, in_how, counts, compared, len(out_audit.errors)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
