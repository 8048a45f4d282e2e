"""bandqr_noise's definition, as its help states it, ported to Python.

The noise that the toolbox's tests pin bit for bit (toolbox/private/
bandqr_testProblems.m, seed 2024) comes out of this port, written from the
help text alone with the standard library: it checks that the help says
enough to reproduce the numbers on another host.
"""
# SPDX-License-Identifier: BSD-3-Clause

import math
import struct
import sys

M1, M2 = 4294967087, 4294944443
C = struct.unpack('>d', bytes.fromhex('3DF000000D00000B'))[0]
LN2 = struct.unpack('>d', bytes.fromhex('3FE62E42FEFA39EF'))[0]


def matrix_power(a, e, m):
    def product(x, y):
        return [[sum(x[i][k] * y[k][j] for k in range(3)) % m for j in range(3)] for i in range(3)]
    p = [[int(i == j) for j in range(3)] for i in range(3)]
    while e:
        if e & 1:
            p = product(p, a)
        a = product(a, a)
        e >>= 1
    return p


def stream(seed):
    """The state of stream seed: 12345 everywhere, advanced by seed*2^127 steps."""
    a1 = [[0, 1, 0], [0, 0, 1], [-810728 % M1, 1403580, 0]]
    a2 = [[0, 1, 0], [0, 0, 1], [-1370589 % M2, 0, 527612]]
    p1 = matrix_power(a1, seed << 127, M1)
    p2 = matrix_power(a2, seed << 127, M2)
    return ([sum(p1[i][k] * 12345 for k in range(3)) % M1 for i in range(3)],
            [sum(p2[i][k] * 12345 for k in range(3)) % M2 for i in range(3)])


def uniforms(x, y):
    while True:
        p = (1403580 * x[1] - 810728 * x[0]) % M1
        x = [x[1], x[2], p]
        q = (527612 * y[2] - 1370589 * y[0]) % M2
        y = [y[1], y[2], q]
        z = p - q
        if z <= 0:
            z += M1
        yield z * C


def logarithm(s):
    g, k = math.frexp(s)
    if g < math.sqrt(0.5):
        g, k = 2 * g, k - 1
    r = (g - 1) / (g + 1)
    w = r * r
    p = 1 / 23
    for j in range(21, 0, -2):
        p = p * w + 1 / j
    return k * LN2 + 2 * (r * p)


def normals(count, seed):
    u = uniforms(*stream(seed))
    out = []
    while len(out) < count:
        v1, v2 = 2 * next(u) - 1, 2 * next(u) - 1
        s = v1 * v1 + v2 * v2
        if 0 < s < 1:
            f = math.sqrt((-2 * logarithm(s)) / s)
            out += [v1 * f, v2 * f]
    return out[:count]


def norm(v):
    biggest = max(abs(t) for t in v)
    if biggest == 0:
        return 0.0
    p = math.frexp(biggest)[1]
    w = [math.ldexp(t, -p) ** 2 for t in v]
    while len(w) & (len(w) - 1):
        w.append(0.0)
    while len(w) > 1:
        half = len(w) // 2
        w = [w[i] + w[i + half] for i in range(half)]
    return math.ldexp(math.sqrt(w[0]), p)


def noise(b_exact, level, seed):
    g = normals(len(b_exact), seed)
    scale = level * (norm(b_exact) / norm(g))
    e = [scale * t for t in g]
    return [b + d for b, d in zip(b_exact, e)], norm(e), e


def main():
    expected = ['3f8a4dcf6c621b2a', '3fa637af94c1a6d1', 'bfcbbc6fd12ba50e',
                '3f92362594e36edc', '3fcde629dfb529d2', 'bfd68089fa2ff887']
    _, delta, e = noise([1.0, 3.0, 5.0, 2.0, 4.0, 6.0], 0.05, 2024)    # [1 2; 3 4; 5 6]
    got = [struct.pack('>d', v).hex() for v in e]
    checks = [got == expected,
              struct.pack('>d', delta).hex() == '3fde86ab810ea912',
              stream(1) == ([3692455944, 1366884236, 2968912127], [335948734, 4161675175, 475798818])]
    passed = sum(checks)
    print(f'{passed} passed, {len(checks) - passed} failed')
    return 0 if passed == len(checks) else 1


if __name__ == '__main__':
    sys.exit(main())
