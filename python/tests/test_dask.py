# SPDX-License-Identifier: BSD-3-Clause
"""A as a chunked dask array on a dask.distributed cluster of several
worker processes: the products run on the workers, the result is the NumPy
run's to rounding of the products."""
import numpy as np
import pytest

import bandqr

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def blur(n):
    t = (np.arange(n) + 0.5) / n
    return np.exp(-((t[:, None] - t[None, :]) ** 2) / (2 * 0.03 ** 2)) / n, t


def test_gkb_and_tikhonov_on_a_cluster_match_the_numpy_run(client):
    A, t = blur(600)
    b = A @ np.sin(np.pi * t) + 1e-4 * np.cos(40 * t)
    chunked = da.from_array(A, chunks=(200, 300)).persist()
    with distributed.get_task_stream(client) as tasks:
        on_cluster = bandqr.gkb(chunked, b, 25)
    local = bandqr.gkb(A, b, 25)
    for field in ("steps", "stop", "message", "reorth"):
        assert on_cluster.info[field] == local.info[field]
    assert np.isclose(on_cluster.info.threshold, local.info.threshold, rtol=1e-12)
    # Dask sums the products' chunks in another order; the recurrence
    # carries those roundings on, amplified by up to 1e4 here at the steps
    # where Ritz values converge.
    for a, c in zip(on_cluster[:5], local[:5]):
        assert isinstance(a, (np.ndarray, float))
        assert np.allclose(a, c, rtol=1e-9, atol=1e-11)
    workers = {task["worker"] for task in tasks.data}
    assert len(workers) > 1, "the products ran on one worker"
    rhs = np.r_[on_cluster.beta1, np.zeros(25)]
    mu = np.logspace(-5, 0, 30)
    x = on_cluster.V @ bandqr.tikhonov(on_cluster.gamma, on_cluster.delta, rhs, mu, "lower").X
    y = local.V @ bandqr.tikhonov(local.gamma, local.delta, np.r_[local.beta1, np.zeros(25)], mu, "lower").X
    assert np.allclose(x, y, rtol=1e-8, atol=1e-10 * np.abs(y).max())


def test_a_dask_array_is_checked_product_by_product(client):
    A = da.from_array(np.array([[1.0, np.nan], [0.0, 1.0]]), chunks=1)
    with pytest.raises(ValueError, match=r"^A: A.T @ u gave values that are not finite \(at step 0\)$"):
        bandqr.gkb(A, [1.0, 1.0], 2)
    with pytest.raises(TypeError, match=r"^A must hold real or complex numbers"):
        bandqr.gkb(da.ones((2, 2), dtype=bool), [1.0, 1.0], 2)


@pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")
def test_hybrid_on_a_cluster_is_the_numpy_run(client):
    # Every step's choice and the stopping rule on the client, the products
    # on the workers: the same steps, stop and step returned, mu and x to
    # the rounding of the products (a choice moves by about its square root).
    A, t = blur(600)
    x_true = np.sin(np.pi * t) + (t > 0.6)
    b = A @ x_true + 1e-3 * np.cos(40 * t)
    chunked = da.from_array(A, chunks=(200, 300)).persist()
    with distributed.get_task_stream(client) as tasks:
        x, mu, info = bandqr.hybrid(chunked, b, 15, xtrue=x_true)
    xl, mul, local = bandqr.hybrid(A, b, 15, xtrue=x_true)
    assert len({task["worker"] for task in tasks.data}) > 1, "the products ran on one worker"
    assert (info.steps, info.stop, info.best) == (local.steps, local.stop, local.best)
    assert np.isclose(mu, mul, rtol=1e-6) and np.allclose(info.mu, local.mu, rtol=1e-5, atol=0)
    assert np.allclose(info.error, local.error, rtol=1e-6, atol=0)
    assert isinstance(x, np.ndarray) and np.linalg.norm(x - xl) <= 1e-6 * np.linalg.norm(xl)


def test_scipy_sparse_chunks_take_their_own_products(client):
    sparse = pytest.importorskip("scipy.sparse")
    S = sparse.random(300, 200, density=0.05, format="csr", random_state=3) + sparse.eye(300, 200, format="csr")
    b = S @ np.cos(np.arange(200.0))
    local = bandqr.hybrid(S, b, 40, 1e-3, stop="none").x
    for chunks in (S, S.tocsc()):
        A = da.from_array(chunks, chunks=(100, 75), asarray=False)
        x = bandqr.hybrid(A, b, 40, 1e-3, stop="none").x
        assert np.linalg.norm(x - local) <= 1e-12 * np.linalg.norm(local)
    C = (S + 1j * sparse.random(300, 200, density=0.05, format="csr", random_state=4)).tocsr()
    x = bandqr.hybrid(da.from_array(C, chunks=(150, 100), asarray=False), C @ np.ones(200), 40, 1e-3, stop="none").x
    y = bandqr.hybrid(C, C @ np.ones(200), 40, 1e-3, stop="none").x
    assert x.dtype == np.complex128 and np.linalg.norm(x - y) <= 1e-12 * np.linalg.norm(y)
