"""Where a Linux process's resident memory lies, from /proc/PID/smaps: a Wine program's
own image, Wine's Windows DLLs (by name), its Unix libraries, fonts, memory shared with
the wineserver, and anonymous memory (heaps, stacks, and images Wine had to copy)."""

import collections
import os


def kind_of(path, program_name):
    name = os.path.basename(path)
    if not path:
        return "anonymous (heaps, stacks, copied images)"
    if path.startswith("["):
        return "anonymous (heaps, stacks, copied images)" if path in ("[heap]", "[stack]") else "kernel " + path
    if name.lower() == program_name.lower():
        return "the program's own image"
    if "-windows/" in path:
        return "Wine DLL " + name
    if name.endswith((".ttf", ".ttc", ".otf", ".pcf", ".pfb")) or "fontconfig" in path:
        return "fonts"
    if "/dev/shm" in path or name.startswith(("memfd:", "wine-")) or "(deleted)" in path:
        return "shared with the wineserver"
    if ".so" in name:
        return "Unix libraries (Wine's own, X11, FreeType, libc)"
    return "other files"


def resident_by_kind(pid, program_name):
    """{kind: MiB} of the process's resident memory."""
    totals = collections.Counter()
    path = ""
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if "-" in fields[0] and not fields[0].endswith(":"):
                path = " ".join(fields[5:]) if len(fields) > 5 else ""
            elif fields[0] == "Rss:":
                totals[kind_of(path, program_name)] += int(fields[1]) / 1024
    return totals


def print_side_by_side(columns, top_dlls=6):
    """columns: [(heading, {kind: MiB})]. The Wine DLLs beyond the largest few of any
    column are summed into one line."""
    largest = collections.Counter()
    for _, kinds in columns:
        for kind, mib in kinds.items():
            if kind.startswith("Wine DLL "):
                largest[kind] = max(largest[kind], mib)
    shown = {kind for kind, _ in largest.most_common(top_dlls)}

    def folded(kinds):
        out = collections.Counter()
        for kind, mib in kinds.items():
            out[kind if not kind.startswith("Wine DLL ") or kind in shown else "Wine DLLs, the others"] += mib
        return out

    folded_columns = [(heading, folded(kinds)) for heading, kinds in columns]
    order = collections.Counter()
    for _, kinds in folded_columns:
        order.update(kinds)
    print("  %-52s %s" % ("resident memory by kind (MiB)", "".join("%14s" % h for h, _ in folded_columns)))
    for kind, _ in order.most_common():
        if all(kinds.get(kind, 0.0) < 0.05 for _, kinds in folded_columns):
            continue
        print("  %-52s %s" % (kind, "".join("%14.1f" % kinds.get(kind, 0.0) for _, kinds in folded_columns)))
    print("  %-52s %s" % ("total", "".join("%14.1f" % sum(kinds.values()) for _, kinds in folded_columns)))
