#!/usr/bin/env python3
"""Fails on an include that runs up through the floors of the layout, or on an
include cycle among our own files.

A file's floor comes from the build's floor map (floors.tsv in the build
folder), which CMake writes from the same rules that put each source into its
floor's library, so the check and the link order cannot disagree. Unit tests
may include from any floor; files outside the floors (the hosts, the legacy
bootstrap, the sample, the tests' own programs) are held only to having no
cycle."""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Both forms: an include of our own header in angle brackets reaches its
# floor as surely as one in quotes.
INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)


def read_floor_map(path):
    """The floors from the bottom up, and each mapped file's floor index."""
    lines = path.read_text().splitlines()
    order = lines[0].split("\t")[1:]
    index = {name: i for i, name in enumerate(order)}
    floors = {}
    for line in lines[1:]:
        if line:
            floor, file = line.split("\t")
            floors[file] = index[floor]
    return order, floors


def our_files():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard",
                             "--", "*.cc", "*.h"], cwd=ROOT, check=True, capture_output=True,
                            text=True).stdout.split()
    return [f for f in listed if not f.startswith("out/") and (ROOT / f).is_file()]


def resolve(includer, quoted, bracketed, known):
    """The tree path an include names: root-relative, as we write them, or
    (in quotes) beside the includer; None for a header not of ours."""
    target = quoted or bracketed
    if target in known:
        return target
    if not quoted:
        return None
    beside = (Path(includer).parent / target).as_posix()
    return beside if beside in known else None


def include_graph(files):
    known = set(files)
    graph = {}
    for file in files:
        text = (ROOT / file).read_text(errors="replace")
        graph[file] = [r for r in (resolve(file, quoted, bracketed, known)
                                   for quoted, bracketed in INCLUDE.findall(text)) if r]
    return graph


def upward_includes(graph, order, floors):
    for file, includes in graph.items():
        if file not in floors or file.endswith("_unittest.cc"):
            continue
        for included in includes:
            if included in floors and floors[included] > floors[file]:
                yield (f"{file} ({order[floors[file]]}) includes {included} "
                       f"({order[floors[included]]}), a floor above it")


def cycles(graph):
    """Every group of files that include each other round, by Tarjan's
    strongly connected components, without recursion."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(graph[start]))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph.get(child, ()))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph.get(node, ()):
                    found.append(sorted(group))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py BUILD_DIR/floors.tsv")
    order, floors = read_floor_map(Path(sys.argv[1]))
    graph = include_graph(our_files())
    problems = list(upward_includes(graph, order, floors))
    problems += ["include cycle: " + " <-> ".join(group) for group in cycles(graph)]
    for problem in problems:
        print("layers:", problem)
    if problems:
        sys.exit(1)


if __name__ == "__main__":
    main()
