# A user's script with mistakes the types catch: mypy must report each line
# marked "error" (tests/test_typing.py).
import numpy as np

import bandqr

A = np.eye(4)
result = bandqr.hybrid(A, np.ones(4), k="five")                    # error
bandqr.gkb(A, np.ones(4))                                           # error
count: str = result.nit                                             # error
bandqr.tikhonov([1.0], [], [1.0], 0.1, "upper", threads="many")     # error
bandqr.hybrid(A, np.ones(4), callback=3)                            # error
