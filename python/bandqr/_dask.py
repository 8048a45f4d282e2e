# SPDX-License-Identifier: BSD-3-Clause
"""The products of a dask array A, block by block, where its chunks are
SciPy sparse matrices: dask's own A @ x goes through tensordot, whose
axes SciPy's sparse matrices do not take, so here each chunk forms its
own product with the piece of x it meets,

    (A @ x)_I = sum_J A_IJ @ x_J,    (A^H @ u)_J = sum_I A_IJ^H @ u_I,

and dask sums the pieces.  NumPy and pydata sparse chunks take dask's own
products.  dask is imported only for a dask A (by the caller).
"""
import numpy as np

__all__ = ["has_scipy_sparse_chunks", "BlockProduct"]


def has_scipy_sparse_chunks(A):
    """Whether the chunks of the dask array A are SciPy sparse matrices
    (from A._meta, the chunks' type dask keeps)."""
    meta = getattr(A, "_meta", None)
    return (type(meta).__module__ or "").startswith("scipy.sparse")


def _times_block(block, x):
    return np.asarray(block @ x).reshape(-1, 1)


def _times_t_block(block, u):
    product = block.T @ np.conj(u) if np.iscomplexobj(block) or np.iscomplexobj(u) else block.T @ u
    product = np.asarray(product).reshape(1, -1)
    return product.conj() if np.iscomplexobj(block) or np.iscomplexobj(u) else product


class BlockProduct:
    """x -> A @ x (transposed False) or u -> A^H @ u (True) of a dask array A
    with SciPy sparse chunks, computed by dask, as a NumPy vector."""

    def __init__(self, A, transposed):
        self.A, self.transposed = A, transposed

    def __call__(self, x):
        import dask.array as da
        A = self.A
        dtype = np.result_type(A.dtype, x.dtype)
        if self.transposed:
            pieces = da.from_array(x, chunks=(A.chunks[0],))
            blocks = da.blockwise(_times_t_block, "ij", A, "ij", pieces, "i", dtype=dtype,
                                  adjust_chunks={"i": 1}, meta=np.empty((0, 0), dtype))
            return np.asarray(blocks.sum(axis=0).compute())
        pieces = da.from_array(x, chunks=(A.chunks[1],))
        blocks = da.blockwise(_times_block, "ij", A, "ij", pieces, "j", dtype=dtype,
                              adjust_chunks={"j": 1}, meta=np.empty((0, 0), dtype))
        return np.asarray(blocks.sum(axis=1).compute())
