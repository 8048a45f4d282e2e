# A user's script, type-checked by mypy against the installed package
# (tests/test_typing.py): it must pass as it is.
import numpy as np
from numpy.typing import NDArray

import bandqr

n = 100
t = (np.arange(n) + 0.5) / n
A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n
b = A @ np.sin(np.pi * t)

result = bandqr.hybrid(A, b, 20, "gcv", noise=None, display="off", threads=2)
x, mu, info = result
steps: int = result.nit
fine: bool = result.success
why: str = result.message
first_mu: float = info.mu[0]

run = bandqr.gkb(A, b, 10, reorth="partial")
rhs: NDArray[np.float64] = np.r_[run.beta1, np.zeros(run.nit)]
choice = bandqr.regparam(run.gamma, run.delta, rhs, "lower", "wgcv", points=50)
chosen: float = choice.mu
sweep = bandqr.tikhonov(run.gamma, run.delta, rhs, np.logspace(-4, 0, 20), "lower", threads=1)
X: NDArray[np.float64] = sweep.X
Q, g, d = bandqr.factor_lower(run.gamma, run.delta, chosen)
y: NDArray[np.float64] = bandqr.subst_upper(g, d, bandqr.rotate_lower_t(Q, np.r_[rhs, np.zeros(run.nit)])[:run.nit])


def stop_early(step: bandqr.Info) -> None:
    if step.step == 3:
        raise StopIteration


early = bandqr.hybrid(A, b, callback=stop_early)
