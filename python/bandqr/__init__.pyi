# SPDX-License-Identifier: BSD-3-Clause
# The types of bandqr's public API, for type checkers (the package is typed:
# py.typed).  The tests check these signatures against the functions'.
from typing import Any, Callable, Dict, Literal, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

__version__: str

_Float = NDArray[np.float64]
_Vector = NDArray[Any]        # float64, or complex128 for complex data
_Reorth = Union[bool, str]
_Method = Union[str, float]
_Penalty = Union[str, ArrayLike, Any]
_Axes = Any                   # matplotlib.axes.Axes

class ChoiceWarning(UserWarning):
    which: Optional[str]

class FlatWarning(ChoiceWarning): ...
class EdgeWarning(ChoiceWarning): ...
class UnattainedWarning(ChoiceWarning): ...
class MaxStepsWarning(ChoiceWarning): ...
class CollapseWarning(ChoiceWarning): ...
class FittedWarning(ChoiceWarning): ...
class PrecisionWarning(UserWarning): ...

class Info(Dict[str, Any]):
    def __getattr__(self, name: str) -> Any: ...

class Factorization(NamedTuple):
    Q: _Float
    g: _Float
    d: _Float

class TikhonovResult(NamedTuple):
    X: _Float
    rho: _Float
    eta: _Float
    info: Info

class GkbResult(NamedTuple):
    gamma: _Float
    delta: _Float
    beta1: float
    V: _Vector
    U: _Vector
    info: Info
    @property
    def nit(self) -> int: ...
    @property
    def status(self) -> int: ...
    @property
    def success(self) -> bool: ...
    @property
    def message(self) -> str: ...

class RegparamResult(NamedTuple):
    mu: float
    info: Info
    @property
    def nit(self) -> int: ...
    @property
    def status(self) -> int: ...
    @property
    def success(self) -> bool: ...
    @property
    def message(self) -> str: ...

class HybridResult(NamedTuple):
    x: _Vector
    mu: float
    info: Info
    @property
    def nit(self) -> int: ...
    @property
    def status(self) -> int: ...
    @property
    def success(self) -> bool: ...
    @property
    def message(self) -> str: ...

class SparseResult(NamedTuple):
    x: _Vector
    lambda_: float
    info: Info

def factor_upper(gamma: ArrayLike, delta: ArrayLike, mu: float) -> Factorization: ...
def factor_lower(gamma: ArrayLike, delta: ArrayLike, mu: float) -> Factorization: ...
def rotate_upper(Q: ArrayLike, x: ArrayLike) -> _Float: ...
def rotate_upper_t(Q: ArrayLike, x: ArrayLike) -> _Float: ...
def rotate_lower(Q: ArrayLike, x: ArrayLike) -> _Float: ...
def rotate_lower_t(Q: ArrayLike, x: ArrayLike) -> _Float: ...
def subst_upper(gamma: ArrayLike, delta: ArrayLike, b: ArrayLike) -> _Float: ...
def subst_lower(gamma: ArrayLike, delta: ArrayLike, b: ArrayLike) -> _Float: ...
def tikhonov(gamma: ArrayLike, delta: ArrayLike, b: ArrayLike, mu: ArrayLike, shape: str,
             solutions: Union[str, Sequence[int], ArrayLike] = ..., threads: Optional[int] = ...,
             out: Optional[_Float] = ...) -> TikhonovResult: ...
def gkb(A: Any, b: ArrayLike, k: int, reorth: _Reorth = ..., L: Optional[_Penalty] = ...,
        x0: Optional[ArrayLike] = ..., nullspace: Optional[ArrayLike] = ...,
        imagesize: Optional[Tuple[int, int]] = ...) -> GkbResult: ...
def regparam(gamma: ArrayLike, delta: ArrayLike, b: ArrayLike, shape: str, method: _Method, *,
             noise: Optional[float] = ..., tau: float = ..., weight: Optional[float] = ..., rows: Optional[int] = ...,
             range: Optional[Tuple[float, float]] = ..., points: int = ..., xtrue: Optional[ArrayLike] = ...,
             threads: Optional[int] = ..., **options: Any) -> RegparamResult: ...
def hybrid(A: Any, b: ArrayLike, k: Optional[int] = ..., method: _Method = ..., *, noise: Optional[float] = ...,
           tau: float = ..., weight: Optional[float] = ..., rows: Optional[int] = ...,
           range: Optional[Tuple[float, float]] = ..., points: int = ..., xtrue: Optional[ArrayLike] = ...,
           reorth: Optional[_Reorth] = ..., L: Optional[_Penalty] = ..., x0: Optional[ArrayLike] = ...,
           nullspace: Optional[ArrayLike] = ..., imagesize: Optional[Tuple[int, int]] = ...,
           stop: Optional[str] = ..., stoptol: float = ..., window: int = ..., tol: float = ...,
           display: str = ..., callback: Optional[Callable[[Info], Any]] = ..., threads: Optional[int] = ...,
           **options: Any) -> HybridResult: ...
def sparse(A: Any, b: ArrayLike, penalty: str, *, imagesize: Optional[Tuple[int, int]] = ...,
           transform: Optional[Tuple[Callable[[Any], Any], Callable[[Any], Any]]] = ..., nonnegative: bool = ...,
           lambda_: Optional[float] = ..., noise: Optional[float] = ..., tau: float = ...,
           xtrue: Optional[ArrayLike] = ..., outer: int = ..., tol: Optional[float] = ...,
           epsilon: Optional[float] = ..., k: Optional[int] = ..., method: str = ..., exact: bool = ...,
           display: str = ...) -> SparseResult: ...
def plot_lcurve(result: Union[TikhonovResult, Tuple[Any, ...]], mu: Optional[ArrayLike] = ...,
                chosen: Optional[int] = ..., ax: Optional[_Axes] = ..., **style: Any) -> _Axes: ...
def plot_gcv(result: Union[TikhonovResult, Tuple[Any, ...]], mu: ArrayLike, chosen: Optional[int] = ...,
             ax: Optional[_Axes] = ..., **style: Any) -> _Axes: ...
def plot(info: Info, kind: str, ax: Optional[_Axes] = ..., **style: Any) -> _Axes: ...
