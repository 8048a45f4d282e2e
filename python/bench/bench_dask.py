#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""When the distributed path pays: a hybrid step on a dask array A against
the products dask computes for it, for A of growing size, persisted on the
workers and not.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_dask.py [GB ...]

A LocalCluster of 4 worker processes (2 threads each) holds A, m-by-4096
float64 in 8 chunks of rows, made on the workers by dask.array.random
(seeded): persisted (A.persist(), then the products read the workers'
blocks) or not (every product makes A again from its graph).  For each
size:

  products   one A @ v and one A.T @ u computed by dask, the pair's
             seconds: what a step cannot do without;
  step       k = 8 steps of bandqr.hybrid (the default rule, stop 'none',
             full reorthogonalisation) over k: the products, the
             scheduler's round trips, the reorthogonalisation and the
             choice of mu;
  local      the same pair of products by NumPy on A gathered into this
             process (where it fits): what the cluster has to beat;
  wait       the products' seconds on an A of one 64-by-64 chunk: the
             scheduler's round trip, which no size of A removes.

The goal: on a persisted A of 2 GB, step/products at most 1.5.  Seconds
are medians of 5 runs.  Nothing here is a test: the figures move with the
machine's load.
"""
import statistics
import sys
import time
import warnings

import numpy as np


def median_seconds(f, runs=5):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def main(sizes):
    import dask.array as da
    import distributed

    import bandqr
    warnings.simplefilter("ignore")
    n, k = 4096, 8
    cluster = distributed.LocalCluster(n_workers=4, threads_per_worker=2, processes=True, dashboard_address=None,
                                       silence_logs=40, memory_limit="5GB")
    with distributed.Client(cluster):
        tiny = da.ones((64, 64), chunks=64).persist()
        v64 = np.ones(64)
        wait = median_seconds(lambda: ((tiny @ v64).compute(), (tiny.T @ v64).compute()))
        print(f"the scheduler's round trip: {wait * 1e3:.1f} ms for a pair of products on a 64-by-64 A")
        for gigabytes in sizes:
            m = int(gigabytes * 2 ** 30 / (8 * n)) // 8 * 8
            for persisted in (True, False):
                A = da.random.RandomState(1).random_sample((m, n), chunks=(m // 8, n))
                if persisted:
                    A = A.persist()
                    distributed.wait(A)
                v, u = np.ones(n), np.ones(m)
                b = (A @ v).compute()
                products = median_seconds(lambda: ((A @ v).compute(), (A.T @ u).compute()))
                step = median_seconds(lambda: bandqr.hybrid(A, b, k, stop="none"), runs=3) / k
                line = (f"A {m}-by-{n} ({m * n * 8 / 2 ** 30:.2f} GB, 8 chunks), {'persisted' if persisted else 'not persisted'}: "
                        f"products {products * 1e3:.0f} ms, a step {step * 1e3:.0f} ms (x{step / products:.2f})")
                if persisted and gigabytes <= 2:
                    local = A.compute()
                    line += f", NumPy on the gathered A {median_seconds(lambda: (local @ v, local.T @ u)) * 1e3:.0f} ms"
                    del local
                print(line, flush=True)
                A = None            # the workers free it
    cluster.close()


if __name__ == "__main__":
    main([float(a) for a in sys.argv[1:]] or [0.125, 0.5, 2.0])
