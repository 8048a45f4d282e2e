// A module that does nothing: what a call costs the host alone.
#include "mex.h"

extern "C" void mexFunction(int, mxArray*[], int, const mxArray*[])
{
}
