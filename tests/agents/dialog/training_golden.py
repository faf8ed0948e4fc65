#!/usr/bin/env python3
"""Computes, from the formulas of the learning rule alone, what training gives on a small
network: the expected values of Neural.TrainingFollowsTheRuleEpochByEpoch
(ix-neural_test.cpp). Run it once; its output is pasted into the test as literals.

Reals are Python Decimals with 50 digits, so the values are those of the formulas, not of one
machine's rounding; the test compares with a relative tolerance. The generator's values are
multiples of 2^-24 and come out exactly.

The network: 3 inputs, 80 hidden nodes, 4 outputs; the starting connections are given by the
formulas of Start() (the test writes the same file); two patterns; the generator seeded with
(12, 34, 56, 78) and then with the clock 12:34:56.79, that is (12, 34, 56, 79).
"""
from decimal import Decimal as D, getcontext

getcontext().prec = 50

NI, NH, NO = 3, 80, 4
INPUTS = [[1, 0, 1], [0, 1, 1]]
DESIRED = [[D("0.25"), D("-0.15"), D("0.05"), D("-0.12")], [D("-0.2"), D("0.3"), D("0.1"), D("-0.17")]]
# Hidden connections (node, input) that start with a gradient of 1e-6 over a curvature of
# 1e-12: where their input is 0.0 the ratio stays huge, so the step is clamped at 100 and the
# weight then at 100 (or -100).
STEEP = {(3, 2): D("1e-6"), (9, 1): D("-1e-6")}


def clamp(v, lo=D(-100), hi=D(100)):
    return lo if v < lo else hi if v > hi else v


class Conn:
    def __init__(self, weight, active, saliency, gradient=D(0), curvature=D("0.0001")):
        self.w, self.active, self.sal, self.grad, self.curv = weight, active, saliency, gradient, curvature


# The hidden node whose input connections all start inactive: its bias goes off too.
ALL_OFF = 5


# Saliencies near the thresholds, so that some connections change state: active ones from
# 0.0010 up, inactive ones up to 0.0020.
def saliency(a, b, active):
    return D("0.0010") + D((a * 13 + b) % 10) / 10000 if active else \
        D("0.0015") + D((a + b) % 6) / 10000


def start():
    hidden = [[None] * (NI + 1) for _ in range(NH + 1)]
    output = [[None] * (NH + 1) for _ in range(NO + 1)]
    for h in range(1, NH + 1):
        for i in range(0, NI + 1):
            active = (h + i) % 7 != 0 and not (h == ALL_OFF and i > 0)
            hidden[h][i] = Conn(D((7 * h + 3 * i) % 21 - 10) / 50, active, saliency(h, i, active),
                                *((STEEP[h, i], D("1e-12")) if (h, i) in STEEP else ()))
    for o in range(1, NO + 1):
        for h in range(0, NH + 1):
            active = (o + h) % 5 != 0
            output[o][h] = Conn(D((5 * o + 11 * h) % 17 - 8) / 40, active, saliency(o, h, active))
    return hidden, output


class Random:
    CD = D(7654321) / D(16777216)
    CM = D(16777213) / D(16777216)

    def seed(self, i, j, k, l):
        self.u = [None] * 98
        for m in range(1, 98):
            s, t = D(0), D("0.5")
            for _ in range(24):
                x = (((i * j) % 179) * k) % 179
                i, j, k = j, k, x
                l = (53 * l + 1) % 169
                if (l * x) % 64 >= 32:
                    s += t
                t *= D("0.5")
            self.u[m] = s
        self.c, self.i, self.j = D(362436) / D(16777216), 97, 33

    def next(self):
        u = self.u[self.i] - self.u[self.j]
        if u < 0:
            u += 1
        self.u[self.i] = u
        self.i = 97 if self.i == 1 else self.i - 1
        self.j = 97 if self.j == 1 else self.j - 1
        self.c -= self.CD
        if self.c < 0:
            self.c += self.CM
        u -= self.c
        if u < 0:
            u += 1
        return u


def activate(s):
    t = clamp(s * D("0.5"), D(-300), D(300))
    if t == 0:
        return D(0), D("0.5")
    e = t.exp()
    return (e - 1 / e) / (e + 1 / e), 2 / (e + 1 / e) ** 2


P = D(16 * max(NI, NO, 2))
Q = P / 4
S = 4 * P


def update(c, x, y, delta, kappa):
    w = c.w
    z = (x * kappa) ** 2
    c.curv = (1 - 1 / P) * c.curv + (1 / P) * z
    c.grad = (1 - 1 / Q) * c.grad + (1 / Q) * (D("0.1") * x * delta / P)
    step = clamp(c.grad / c.curv)
    f = 2 * x * y * w
    i = clamp(f)
    j = (2 * x * y) ** 2
    if j < D("1e-6"):
        e = delta ** 2 + D("0.5") * z * w ** 2 * f.exp()
    else:
        e = delta ** 2 + z * (1 - (1 + i) * (-i).exp()) / j * f.exp()
    c.sal = (1 - 1 / S) * c.sal + (1 / S) * e
    c.active = c.sal > D("0.001") if c.active else c.sal > D("0.002")
    c.w = clamp(w + step)


class Net:
    def __init__(self):
        self.hidden, self.output = start()
        self.rand = Random()
        self.rand.seed(12, 34, 56, 78)
        self.rand.seed(12, 34, 56, 79)

    def respond(self, p):
        self.current = p
        self.x = [D(v) for v in INPUTS[p - 1]]
        self.hout, self.hder = [None] * (NH + 1), [None] * (NH + 1)
        for h in range(1, NH + 1):
            cs = self.hidden[h]
            s = cs[0].w if cs[0].active else D(0)
            for i in range(1, NI + 1):
                if cs[i].active:
                    s += cs[i].w * self.x[i - 1]
            self.hout[h], self.hder[h] = activate(s)
        self.oout, self.oder = [None] * (NO + 1), [None] * (NO + 1)
        for o in range(1, NO + 1):
            cs = self.output[o]
            s = cs[0].w if cs[0].active else D(0)
            for h in range(1, NH + 1):
                if cs[h].active:
                    s += cs[h].w * self.hout[h]
            self.oout[o], self.oder[o] = activate(s)
        return self.oout[1:]

    def step(self, smoothed):
        desired = DESIRED[self.current - 1]
        back = [[None] * (NH + 1) for _ in range(NO + 1)]
        for o in range(1, NO + 1):
            smoothed[o - 1] = (1 - 1 / Q) * smoothed[o - 1] + (1 / Q) * desired[o - 1]
            k = clamp(self.oder[o])
            r1 = self.rand.next()
            delta = (smoothed[o - 1] - self.oout[o] + (D("0.002") * r1 - D("0.001"))) * k
            r2 = self.rand.next()
            kappa = k + (D("0.002") * r2 - D("0.001"))
            cs = self.output[o]
            for h in range(1, NH + 1):
                back[o][h] = (delta * cs[h].w, kappa * cs[h].w) if cs[h].active else (D(0), D(0))
            for h in range(1, NH + 1):
                update(cs[h], self.hout[h], self.oout[o], delta, kappa)
            update(cs[0], D(1), self.oout[o], delta, kappa)
        for h in range(1, NH + 1):
            a = sum((back[o][h][0] for o in range(1, NO + 1)), D(0))
            b = sum((back[o][h][1] for o in range(1, NO + 1)), D(0))
            delta = a * self.hder[h]
            kappa = clamp(b * self.hder[h])
            cs = self.hidden[h]
            for i in range(1, NI + 1):
                update(cs[i], self.x[i - 1], self.hout[h], delta, kappa)
            update(cs[0], D(1), self.hout[h], delta, kappa)
            if not any(cs[i].active for i in range(1, NI + 1)):
                cs[0].active = False


# The connections the test looks at: (hidden node, input) and (output node, hidden link).
HIDDEN_PICKS = [(1, 1), (1, 0), (3, 2), (9, 1), (6, 1), (40, 2), (80, 3)]
OUTPUT_PICKS = [(1, 1), (1, 2), (2, 0), (3, 0), (4, 80), (4, 1)]


def main():
    net = Net()
    smoothed = [net.respond(1), net.respond(2)]
    print("# outputs at the build", [["%.4f" % v for v in row] for row in smoothed])
    epoch = 0
    while True:
        error = D(0)
        for p in (1, 2):
            net.step(smoothed[net.current - 1])
            out = net.respond(p)
            m = sum((DESIRED[p - 1][j] - out[j] for j in range(NO)), D(0)) / NO
            error += m * m
        rms = (error * D("0.5")).sqrt()
        epoch += 1
        every = [c for h in range(1, NH + 1) for c in net.hidden[h]] + \
                [c for o in range(1, NO + 1) for c in net.output[o]]
        print("    {%d, %.17e, %.17e, %.17e, %d," % (epoch, rms, sum(c.w for c in every),
                                                  sum(c.sal for c in every),
                                                  sum(1 for c in every if c.active)))
        print("     {" + ", ".join("%.17e" % net.hidden[h][i].w for h, i in HIDDEN_PICKS) + "},")
        print("     {" + ", ".join("%.17e" % net.output[o][h].w for o, h in OUTPUT_PICKS) + "}},")
        if (epoch > 3 and rms <= D("0.006")) or epoch == 250:
            break


main()
