#!/usr/bin/env python3
"""The repository's include graph between folders: one line per edge,
'from -> to  (n includes)', then the circles among folders, if any. An entry
point (main.cpp) counts as a layer of its own, above the windows it starts.
  scripts/include-graph.py [ROOT]          print the graph
  scripts/include-graph.py --check [ROOT]  print only circles; exit 1 if any"""
import os, re, sys
from collections import defaultdict
args = [a for a in sys.argv[1:] if a != '--check']
check = '--check' in sys.argv[1:]
root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
skip = {'build', 'build-sanitize', 'build-fuzz', 'demo-out', '.git'}
files = []
for d, ds, fs in os.walk(root):
    ds[:] = [x for x in ds if x not in skip and not x.startswith('build')]
    for f in fs:
        if f.endswith(('.h', '.cpp', '.hpp')):
            files.append(os.path.relpath(os.path.join(d, f), root))
byname = defaultdict(list)
for f in files:
    parts = f.split('/')
    for i in range(len(parts)):
        byname['/'.join(parts[i:])].append(f)
def node(p):
    # an entry point is its own layer, above the windows it starts
    return p if os.path.basename(p) == 'main.cpp' else os.path.dirname(p)
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
edges = defaultdict(int)
unresolved = set()
for f in files:
    here = os.path.dirname(f)
    for line in open(os.path.join(root, f), errors='replace'):
        m = inc.match(line)
        if not m: continue
        name = m.group(1)
        cand = os.path.normpath(os.path.join(here, name))
        if cand in files:
            t = cand
        else:
            c = byname.get(name, [])
            if len(c) == 1: t = c[0]
            elif c:
                # prefer the same program
                top = f.split('/')[0]
                same = [x for x in c if x.split('/')[0] == top]
                t = same[0] if len(same) == 1 else sorted(c)[0]
            else:
                unresolved.add(name); continue
        a, b = node(f), node(t)
        if a != b: edges[(a, b)] += 1
if not check:
    for (a, b), n in sorted(edges.items()):
        print(f'{a} -> {b}  ({n})')
# cycles among folders (strongly connected components)
g = defaultdict(set)
for a, b in edges: g[a].add(b)
idx, low, st, on, out, c = {}, {}, [], set(), [], [0]
sys.setrecursionlimit(10000)
def sc(v):
    idx[v] = low[v] = c[0]; c[0] += 1; st.append(v); on.add(v)
    for w in g[v]:
        if w not in idx: sc(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], idx[w])
    if low[v] == idx[v]:
        comp = []
        while True:
            w = st.pop(); on.discard(w); comp.append(w)
            if w == v: break
        if len(comp) > 1: out.append(sorted(comp))
for v in list(g):
    if v not in idx: sc(v)
for comp in out:
    print('include circle: ' + ' <-> '.join(comp))
if not check:
    print('circles: none' if not out else f'circles: {len(out)}')
    print('not found in the tree (generated):', ' '.join(sorted(unresolved)))
sys.exit(1 if out else 0)
