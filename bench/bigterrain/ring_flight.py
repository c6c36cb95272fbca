#!/usr/bin/env python3
"""ring_flight.py N FILE: a 200-point ring flight round the middle of an
N-point terrain, looking at three points near the middle, as a routely path
file (the benchmarks' flight over their made-up terrains)."""
import math, sys
n = int(sys.argv[1])
pts = []
for i in range(1, 201):
    a = 2 * math.pi * i / 200
    pts.append('%d,%d,300,50,1.414,0' % (round(n / 2 + 0.44 * n * math.cos(a)), round(n / 2 + 0.44 * n * math.sin(a))))
look = ['%d,%d,10' % (round(n / 2 + dx * n), round(n / 2 + dy * n)) for dx, dy in ((-0.03, -0.03), (0.05, 0.02), (0, 0.09))]
with open(sys.argv[2], 'w') as f:
    f.write('ROUTELY3FILE\nIsLookAtPath\n1\nTotalCameraPoints\n200\nTotalLookatPoints\n3\nCameraPointsFollow\n' +
            '\n'.join(pts) + '\nLookatPointsFollow\n' + '\n'.join(look) + '\n')
