#!/usr/bin/env python3
"""Build figures from a Ninja build folder's .ninja_log: wall time, summed step
time by folder and the slowest steps, for the whole build or for what some
targets need.

    scripts/build-times.py build                          # every step logged
    scripts/build-times.py build quarnel-orlix quarneld-sim   # their steps only

Measure a build from scratch: a fresh build folder, and CCACHE_DISABLE=1 (or
an empty cache). Only the last run of each output counts.
"""
import collections
import os
import re
import subprocess
import sys


def read_log(build):
    steps = {}
    with open(os.path.join(build, ".ninja_log")) as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _mtime, output, command = line.rstrip("\n").split("\t")
            steps[output] = (int(start), int(end), command)  # a later run replaces an earlier one
    # A step with several outputs is logged once per output: count it once.
    seen = set()
    for output in sorted(steps):
        if steps[output] in seen:
            del steps[output]
        else:
            seen.add(steps[output])
    return {o: (s, e) for o, (s, e, _c) in steps.items()}


def needed_outputs(build, targets):
    """Outputs of every step the targets need, from `ninja -t commands`."""
    text = subprocess.run(["ninja", "-C", build, "-t", "commands", *targets],
                          check=True, capture_output=True, text=True).stdout
    outputs = set()
    for command in text.splitlines():
        outputs.update(re.findall(r"(?:^|\s)-o\s+(\S+)", command))
        m = re.search(r"cmake_autogen\s+\S+/(\S+?)_autogen\.dir/AutogenInfo\.json", command)
        if m:
            outputs.add(m.group(1))
    return outputs


def folder(output, build):
    """The source folder a step belongs to: the path before CMakeFiles, an
    autogen folder or the file name, at most three levels deep."""
    prefix = os.path.abspath(build) + "/"
    if output.startswith(prefix):
        output = output[len(prefix):]
    kept = []
    for part in output.split("/")[:-1]:
        if part == "CMakeFiles" or part.endswith("_autogen") or part in ("generated", ".rcc"):
            break
        kept.append(part)
    return "/".join(kept[:3]) or "(top)"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build, targets = sys.argv[1], sys.argv[2:]
    steps = read_log(build)
    if targets:
        wanted = needed_outputs(build, targets)
        steps = {o: t for o, t in steps.items()
                 if o in wanted or any(o.startswith(w) for w in wanted if w.endswith("autogen"))}
    if not steps:
        sys.exit("no steps logged")
    wall = max(e for _, e in steps.values()) - min(s for s, _ in steps.values())
    total = sum(e - s for s, e in steps.values())
    print(f"steps: {len(steps)}")
    print(f"wall_s: {wall / 1000:.1f}")
    print(f"summed_step_s: {total / 1000:.1f}")
    by_folder = collections.defaultdict(lambda: [0, 0])
    for output, (s, e) in steps.items():
        f = by_folder[folder(output, build)]
        f[0] += 1
        f[1] += e - s
    print("by folder (steps, summed s, median s):")
    for name, (count, ms) in sorted(by_folder.items(), key=lambda kv: -kv[1][1]):
        times = sorted(e - s for o, (s, e) in steps.items() if folder(o, build) == name)
        print(f"  {name:28} {count:4} {ms / 1000:8.1f} {times[len(times) // 2] / 1000:6.1f}")
    print("slowest steps (s):")
    for output, (s, e) in sorted(steps.items(), key=lambda kv: kv[1][0] - kv[1][1])[:8]:
        print(f"  {(e - s) / 1000:6.1f}  {output}")


if __name__ == "__main__":
    main()
