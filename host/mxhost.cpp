// SPDX-License-Identifier: BSD-3-Clause
//
// The embedded MEX host: arrays, the error mechanism and the call log.
//
// mexErrMsgTxt throws a HostError that only hostCall catches, so an error ends
// the module's mexFunction without returning to it, as in MATLAB.  The
// gateways and kernels hold no resources across such a call, so unwinding
// through their frames is all that is needed.
#include "host.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <dlfcn.h>

// The defaults describe an empty real double matrix, so a function that makes one sets only what
// differs. The struct comes from new and its data from malloc or calloc, which is why
// hostDestroyArray releases them by different calls.
struct mxArray_tag {
    HostClass cls = HostClass::Double;
    std::size_t m = 0;
    std::size_t n = 0;
    bool complex = false;
    bool sparse = false;
    // False for an array from hostCreateUnbacked, which has dimensions but no storage. An empty
    // matrix has null data too, so this flag is what tells the two apart.
    bool backed = true;
    unsigned char* data = nullptr;  // m*n elements of the class, or null
    // A struct array: its field names, and per element and field the value
    // it owns (element e's field f at e*fields + f), or null.
    std::vector<std::string> fieldNames;
    std::vector<mxArray*> fieldValues;
};

namespace {

struct HostError {
    std::string message;
    // Stays empty unless the error came through mexErrMsgIdAndTxt.
    std::string identifier;
    HostError(std::string text, std::string id = "") : message(std::move(text)), identifier(std::move(id)) {}
};

// The log of the call in progress.
struct CallLog {
    // While this is false, new arrays and blocks are not logged, and whoever made them must free
    // them.
    bool active = false;
    // Arrays made by the call and not handed to a struct since; hostCall decides at the end which
    // of them survive.
    std::vector<mxArray*> created;
    std::vector<void*> blocks;  // mxMalloc'd and not yet freed
    // Counts every block made in the call, while blocks shrinks as they are freed or made
    // persistent.
    std::size_t blocksMade = 0;
    bool readMisclassed = false;
    bool readUnbacked = false;
};
// There is one log for the whole process and hostCall resets it at both ends, so calls must not
// nest or overlap on several threads.
CallLog current;
std::size_t allocationLimit = 0;  // 0: none

// Blocks kept beyond their call, and each loaded module's exit functions.
std::vector<void*> persistent;
const void* calling = nullptr;  // the handle of the module being called
std::vector<std::pair<const void*, void (*)(void)>> exitFunctions;

// The limit itself is refused: with a limit of 800, a 10-by-10 matrix of doubles (800 bytes) fails
// and 99 doubles (792 bytes) pass. hostCreateArray does not ask, so inputs can still be made while
// a limit is set.
bool refused(std::size_t bytes)
{
    return allocationLimit != 0 && bytes >= allocationLimit;
}

// Bytes of one real element; hostCreateArray doubles this for a complex array. Characters take two
// bytes, which the string functions rely on when they step by 2*k.
std::size_t elementSize(HostClass cls)
{
    switch (cls) {
    case HostClass::Double:
    case HostClass::Int64:
    case HostClass::UInt64: return 8;
    case HostClass::Single:
    case HostClass::Int32:
    case HostClass::UInt32: return 4;
    case HostClass::Int16:
    case HostClass::UInt16:
    case HostClass::Char: return 2;
    case HostClass::Int8:
    case HostClass::UInt8:
    case HostClass::Logical: return 1;
    case HostClass::Cell:
    case HostClass::Struct: return sizeof(void*);
    }
    return 1;
}

// Bytes for m*n elements of the given size, or 0 with ok = false when no
// array of that size can exist (its byte count would not fit a ptrdiff_t).
std::size_t byteCount(std::size_t m, std::size_t n, std::size_t size, bool& ok)
{
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    ok = true;
    // Dividing the limit avoids a product that wraps. For m = n = 2^32, m*n would wrap to 0 in 64
    // bits, but n exceeds limit/m = 2^31 - 1 and is rejected. The test for m = 0 guards the
    // division.
    if (m != 0 && n > limit / m) {
        ok = false;
        return 0;
    }
    const std::size_t count = m * n;
    if (count > limit / size) {
        ok = false;
        return 0;
    }
    return count * size;
}

// True when the data can be read as m*n plain doubles, as mxGetPr and hostValues need.
bool isRealDouble(const mxArray* a)
{
    return a->cls == HostClass::Double && !a->complex && !a->sparse;
}

}  // namespace

// The exponent bits are all ones and the fraction is nonzero with its top bit clear, which makes
// it a signalling NaN. IEEE arithmetic produces quiet NaNs, so a computed NaN is not taken for an
// unwritten element.
const std::uint64_t hostUnwrittenBits = 0x7FF000000BADBEEFull;

bool hostIsUnwritten(double value)
{
    // The bits are compared because a NaN is unequal to everything, itself included.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == hostUnwrittenBits;
}

// The contents are zero, and the array is not logged, so the caller owns it. Failure is a
// std::bad_alloc here, not a HostError.
mxArray* hostCreateArray(HostClass cls, std::size_t m, std::size_t n, bool complex, bool sparse)
{
    bool ok;
    const std::size_t bytes = byteCount(m, n, elementSize(cls) * (complex ? 2 : 1), ok);
    if (!ok) {
        throw std::bad_alloc();
    }
    mxArray* a = new mxArray_tag;
    a->cls = cls;
    a->m = m;
    a->n = n;
    a->complex = complex;
    a->sparse = sparse;
    // A sparse array gets its dimensions and flag only. Skipping zero bytes keeps data null for an
    // empty array, whatever calloc(0) would return.
    if (!sparse && bytes > 0) {
        a->data = static_cast<unsigned char*>(std::calloc(bytes, 1));
        if (a->data == nullptr) {
            delete a;
            throw std::bad_alloc();
        }
    }
    return a;
}

mxArray* hostCreateMatrix(std::size_t m, std::size_t n, const std::vector<double>& values)
{
    if (values.size() != m * n) {
        throw std::invalid_argument("hostCreateMatrix: value count is not m*n");
    }
    mxArray* a = hostCreateArray(HostClass::Double, m, n);
    // An empty matrix has null data, which memcpy must not be given even for a length of zero.
    if (!values.empty()) {
        std::memcpy(a->data, values.data(), values.size() * sizeof(double));
    }
    return a;
}

mxArray* hostCreateMatrix(std::size_t m, std::size_t n, std::initializer_list<double> values)
{
    return hostCreateMatrix(m, n, std::vector<double>(values));
}

mxArray* hostCreateUnbacked(std::size_t m, std::size_t n)
{
    bool ok;
    // Only ok matters: the size must be one that could exist, but no memory is reserved for it, so
    // the matrix may be larger than the machine could hold.
    byteCount(m, n, sizeof(double), ok);
    if (!ok) {
        throw std::bad_alloc();
    }
    mxArray* a = new mxArray_tag;
    a->m = m;
    a->n = n;
    a->backed = false;
    return a;
}

void hostDestroyArray(mxArray* a)
{
    if (a != nullptr) {
        // A struct frees its values recursively, and unset fields are null and skipped. A value
        // must therefore belong to one struct and one field only.
        for (mxArray* value : a->fieldValues) {
            hostDestroyArray(value);
        }
        std::free(a->data);
        delete a;
    }
}

mxArray* hostCreateString(const std::string& text)
{
    // Empty text becomes a 0-by-0 array, other text a row.
    mxArray* a = hostCreateArray(HostClass::Char, text.empty() ? 0 : 1, text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Going through unsigned char prevents sign extension: the byte 0xE9 is stored as 0x00E9,
        // not 0xFFE9.
        const auto c = static_cast<std::uint16_t>(static_cast<unsigned char>(text[k]));
        std::memcpy(a->data + 2 * k, &c, 2);
    }
    return a;
}

// The new 1-by-1 struct takes over the values, which hostDestroyArray then frees with it.
mxArray* hostCreateStruct(const std::vector<std::pair<std::string, mxArray*>>& fields)
{
    mxArray* a = hostCreateArray(HostClass::Struct, 1, 1);
    for (const auto& [name, value] : fields) {
        a->fieldNames.push_back(name);
        a->fieldValues.push_back(value);
    }
    return a;
}

// Looks at the first element only, so the field number alone is the index. The result still
// belongs to the struct, and null can also mean a field that holds no value.
const mxArray* hostField(const mxArray* a, const std::string& name)
{
    if (a == nullptr || a->cls != HostClass::Struct) {
        return nullptr;
    }
    for (std::size_t f = 0; f < a->fieldNames.size(); ++f) {
        if (a->fieldNames[f] == name) {
            return a->fieldValues[f];
        }
    }
    return nullptr;
}

std::string hostString(const mxArray* a)
{
    if (a == nullptr || a->cls != HostClass::Char) {
        throw std::invalid_argument("hostString: not a char array");
    }
    std::string text;
    for (std::size_t k = 0; k < a->m * a->n; ++k) {
        std::uint16_t c;
        std::memcpy(&c, a->data + 2 * k, 2);
        // Keeps the low byte of each character, which undoes the widening in hostCreateString.
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Returns a copy, so the values outlast the array.
std::vector<double> hostValues(const mxArray* a)
{
    if (!isRealDouble(a) || !a->backed) {
        throw std::invalid_argument("hostValues: not a real double array with data");
    }
    const double* p = reinterpret_cast<const double*>(a->data);
    return std::vector<double>(p, p + a->m * a->n);
}

// The MEX API.

extern "C" mwSize mxGetM(const mxArray* a)
{
    return a->m;
}

extern "C" mwSize mxGetN(const mxArray* a)
{
    return a->n;
}

extern "C" double* mxGetPr(const mxArray* a)
{
    // Under the R2018a API (interleaved complex) MATLAB ends the call that
    // asks mxGetPr for a complex array's data.
    if (a->complex) {
        throw HostError{"mxGetPr cannot read a complex array (the R2018a API interleaves complex data)."};
    }
    if (!isRealDouble(a)) {
        // Reading another class is recorded, not stopped: the pointer is still returned, and
        // hostCall reports the flag to its caller.
        current.readMisclassed = true;
    }
    if (!a->backed) {
        current.readUnbacked = true;
        return nullptr;
    }
    return reinterpret_cast<double*>(a->data);
}

extern "C" bool mxIsDouble(const mxArray* a)
{
    return a->cls == HostClass::Double;
}

extern "C" bool mxIsComplex(const mxArray* a)
{
    return a->complex;
}

extern "C" bool mxIsSparse(const mxArray* a)
{
    return a->sparse;
}

extern "C" bool mxIsChar(const mxArray* a)
{
    return a->cls == HostClass::Char;
}

extern "C" bool mxIsStruct(const mxArray* a)
{
    return a->cls == HostClass::Struct;
}

extern "C" mwSize mxGetNumberOfElements(const mxArray* a)
{
    return a->m * a->n;
}

extern "C" int mxGetString(const mxArray* a, char* text, mwSize length)
{
    // Without this test, length - 1 below would wrap to the largest size_t and there would be no
    // room for the NUL.
    if (length == 0) {
        return 1;
    }
    text[0] = '\0';
    if (a->cls != HostClass::Char) {
        return 1;
    }
    const std::size_t count = a->m * a->n;
    // Text that does not fit is cut, not dropped: "abcd" into 4 bytes gives "abc" and a return
    // value of 1.
    const std::size_t copied = count < length - 1 ? count : length - 1;
    for (std::size_t k = 0; k < copied; ++k) {
        std::uint16_t c;
        std::memcpy(&c, a->data + 2 * k, 2);
        text[k] = static_cast<char>(c);
    }
    text[copied] = '\0';
    return copied == count ? 0 : 1;
}

extern "C" int mxGetNumberOfFields(const mxArray* a)
{
    return static_cast<int>(a->fieldNames.size());
}

extern "C" const char* mxGetFieldNameByNumber(const mxArray* a, int field)
{
    // The sign is tested before the cast, which would turn a negative number into a huge one.
    if (field < 0 || static_cast<std::size_t>(field) >= a->fieldNames.size()) {
        return nullptr;
    }
    return a->fieldNames[static_cast<std::size_t>(field)].c_str();
}

extern "C" mxArray* mxGetField(const mxArray* a, mwSize index, const char* name)
{
    if (a->cls != HostClass::Struct || index >= a->m * a->n) {
        return nullptr;
    }
    const std::size_t fields = a->fieldNames.size();
    for (std::size_t f = 0; f < fields; ++f) {
        if (a->fieldNames[f] == name) {
            // With 3 fields per element, field 1 of element 2 is at 2*3 + 1 = 7. A field that was
            // never set gives null, just like an unknown name.
            return a->fieldValues[index * fields + f];
        }
    }
    return nullptr;
}

namespace {

// A new array of the call, logged as mxCreateDoubleMatrix logs its own.
mxArray* created(mxArray* a)
{
    if (current.active) {
        current.created.push_back(a);
    }
    return a;
}

}  // namespace

extern "C" mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int fields, const char** names)
{
    // The nothrow form lets a failure become a HostError, the type that hostCall catches.
    mxArray* a = new (std::nothrow) mxArray_tag;
    if (a == nullptr) {
        throw HostError{"Out of memory."};
    }
    a->cls = HostClass::Struct;
    a->m = m;
    a->n = n;
    for (int f = 0; f < fields; ++f) {
        a->fieldNames.emplace_back(names[f]);
    }
    // Each value is null until mxSetField stores one.
    a->fieldValues.assign(m * n * static_cast<std::size_t>(fields), nullptr);
    return created(a);
}

extern "C" void mxSetField(mxArray* a, mwSize index, const char* name, mxArray* value)
{
    const std::size_t fields = a->fieldNames.size();
    for (std::size_t f = 0; f < fields; ++f) {
        if (a->fieldNames[f] == name && index < a->m * a->n) {
            a->fieldValues[index * fields + f] = value;
            // The struct owns the value now: it goes with it.
            for (std::size_t k = 0; k < current.created.size(); ++k) {
                // If the value stayed in the log, hostCall would free it as unclaimed and the
                // struct would free it again.
                if (current.created[k] == value) {
                    current.created.erase(current.created.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
            }
            return;
        }
    }
    // Reached for an index out of range as well as for an unknown name.
    throw HostError{"mxSetField: no such field."};
}

extern "C" mxArray* mxCreateString(const char* text)
{
    mxArray* a = hostCreateString(text);
    return created(a);
}

extern "C" mxArray* mxCreateDoubleScalar(double value)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    // Overwrites the unwritten pattern that mxCreateDoubleMatrix left in the element.
    std::memcpy(a->data, &value, sizeof value);
    return a;
}

extern "C" void mexErrMsgTxt(const char* message)
{
    throw HostError{message};
}

namespace {
// MATLAB's form of an identifier: components of a letter then letters,
// digits or underscores, joined by colons, at least two of them.
bool validIdentifier(const char* id)
{
    int components = 0;
    const char* p = id;
    while (true) {
        // Each component must start with a letter, so this also rejects an empty string, "a::b"
        // and a trailing colon as in "a:". The cast is needed because isalpha is undefined for
        // negative values.
        if (!std::isalpha(static_cast<unsigned char>(*p))) {
            return false;
        }
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
            ++p;
        }
        ++components;
        if (*p == '\0') {
            // "a:b" has two components and passes; "a" has one and fails.
            return components >= 2;
        }
        if (*p != ':') {
            return false;
        }
        ++p;
    }
}
}  // namespace

extern "C" void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
{
    if (!validIdentifier(identifier)) {
        throw HostError{std::string("Invalid error identifier '") + identifier +
                        "': it must have the form component:mnemonic."};
    }
    char message[1024];
    std::va_list arguments;
    va_start(arguments, format);
    // A message longer than 1023 characters is truncated.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    throw HostError{message, identifier};
}

extern "C" mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    if (flag != mxREAL) {
        throw HostError{"The embedded host makes real matrices only."};
    }
    bool ok;
    const std::size_t bytes = byteCount(m, n, sizeof(double), ok);
    if (!ok) {
        throw HostError{"Requested array exceeds the maximum possible size."};
    }
    if (refused(bytes)) {
        throw HostError{"Out of memory."};
    }
    mxArray* a = new (std::nothrow) mxArray_tag;
    unsigned char* data = bytes > 0 ? static_cast<unsigned char*>(std::malloc(bytes)) : nullptr;
    // Both allocations are tried before either is tested. delete and free accept null, so this one
    // branch cleans up whichever succeeded.
    if (a == nullptr || (bytes > 0 && data == nullptr)) {
        delete a;
        std::free(data);
        throw HostError{"Out of memory."};
    }
    a->m = m;
    a->n = n;
    a->data = data;
    // Marks every element, so that hostIsUnwritten can later find those the module never wrote.
    for (std::size_t k = 0; k < m * n; ++k) {
        std::memcpy(data + k * sizeof(double), &hostUnwrittenBits, sizeof(double));
    }
    if (current.active) {
        current.created.push_back(a);
    }
    return a;
}

extern "C" void* mxMalloc(mwSize bytes)
{
    // A request for zero bytes still gets a block, so null here means failure and nothing else.
    void* block = refused(bytes) ? nullptr : std::malloc(bytes > 0 ? bytes : 1);
    if (block == nullptr) {
        throw HostError{"Out of memory."};
    }
    if (current.active) {
        current.blocks.push_back(block);
        ++current.blocksMade;
    }
    return block;
}

namespace {
// Removes the block from the list without freeing it, and tells whether it was there.
bool forget(std::vector<void*>& blocks, void* block)
{
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (blocks[k] == block) {
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k));
            return true;
        }
    }
    return false;
}
}  // namespace

extern "C" void mxFree(void* block)
{
    // The block may date from this call or be kept from an earlier one. Null is in neither list,
    // and free ignores it.
    if (!forget(current.blocks, block)) {
        forget(persistent, block);
    }
    std::free(block);
}

extern "C" void mexMakeMemoryPersistent(void* block)
{
    // Moving the block to the other list is what keeps hostCall from freeing it at the end of the
    // call.
    if (forget(current.blocks, block)) {
        persistent.push_back(block);
    }
}

// As in MATLAB, a module has one exit function: the last registered.
extern "C" int mexAtExit(void (*exitFunction)(void))
{
    for (auto& registered : exitFunctions) {
        // Functions are filed under the handle that hostCall set before entering the module.
        if (registered.first == calling) {
            registered.second = exitFunction;
            return 0;
        }
    }
    exitFunctions.emplace_back(calling, exitFunction);
    return 0;
}

std::size_t hostPersistentBlocks()
{
    return persistent.size();
}

void hostFailAllocationsFrom(std::size_t bytes)
{
    allocationLimit = bytes;
}

extern "C" mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag)
{
    if (cls != mxDOUBLE_CLASS) {
        throw HostError{"The embedded host makes double matrices only."};
    }
    return mxCreateDoubleMatrix(m, n, flag);
}

// Loading and calling.

HostModule hostLoadModule(const std::string& path, std::string* message)
{
    HostModule module;
    module.path = path;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a call. RTLD_LOCAL
    // keeps the modules' symbols apart, since each exports the same mexFunction.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        if (message != nullptr) {
            *message = dlerror();
        }
        return module;
    }
    void* entry = dlsym(module.handle, "mexFunction");
    if (entry == nullptr) {
        if (message != nullptr) {
            *message = path + " has no mexFunction";
        }
        dlclose(module.handle);
        // A null handle is how the caller recognises a failed load, and it makes a later
        // hostUnloadModule harmless.
        module.handle = nullptr;
        return module;
    }
    module.entry = reinterpret_cast<void (*)(int, mxArray**, int, const mxArray**)>(entry);
    return module;
}

void hostUnloadModule(HostModule& module)
{
    if (module.handle != nullptr) {
        // The exit function must run before dlclose, because its code lives in the module. It can
        // still mxFree persistent blocks.
        for (std::size_t k = 0; k < exitFunctions.size();) {
            if (exitFunctions[k].first == module.handle) {
                void (*exitFunction)(void) = exitFunctions[k].second;
                // Erasing moves the next entry to position k, so k advances only in the other
                // branch.
                exitFunctions.erase(exitFunctions.begin() + static_cast<std::ptrdiff_t>(k));
                exitFunction();
            } else {
                ++k;
            }
        }
        dlclose(module.handle);
    }
    module.handle = nullptr;
    module.entry = nullptr;
}

HostCall hostCall(const HostModule& module, int nlhs, const std::vector<const mxArray*>& inputs)
{
    HostCall call;
    // As in MATLAB, there is always room for one output, even when none is
    // requested.
    std::vector<mxArray*> slots(static_cast<std::size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    // The module receives a copy of the pointer list, so it cannot change the caller's vector.
    std::vector<const mxArray*> prhs(inputs);

    current = CallLog{};
    current.active = true;
    calling = module.handle;
    try {
        module.entry(nlhs, slots.data(), static_cast<int>(prhs.size()), prhs.data());
    } catch (const HostError& e) {
        call.failed = true;
        call.message = e.message;
        call.identifier = e.identifier;
    }
    current.active = false;

    // The counts are taken before the clean-up below. Arrays that were stored in a struct have
    // left the log and are not included.
    call.created = current.created.size();
    call.blocks = current.blocksMade;
    // What is still listed was neither freed nor made persistent by the module.
    call.unfreed = current.blocks.size();
    for (void* block : current.blocks) {
        std::free(block);
    }
    call.readMisclassed = current.readMisclassed;
    call.readUnbacked = current.readUnbacked;
    if (call.failed) {
        // After an error every logged array goes, including those already in an output slot, and
        // call.outputs stays empty.
        for (mxArray* a : current.created) {
            hostDestroyArray(a);
        }
    } else {
        for (mxArray* a : current.created) {
            bool claimed = false;
            for (mxArray* s : slots) {
                // An array survives if some slot holds it. One stored in a struct is not in this
                // list and lives or dies with the struct.
                claimed = claimed || s == a;
            }
            if (!claimed) {
                ++call.unclaimed;
                hostDestroyArray(a);
            }
        }
        // Slots the module did not fill stay null, and the caller now owns the others until
        // hostDestroyOutputs.
        call.outputs = slots;
    }
    // Drops pointers that have just been freed or handed over.
    current = CallLog{};
    return call;
}

void hostDestroyOutputs(HostCall& call)
{
    for (mxArray* a : call.outputs) {
        hostDestroyArray(a);
    }
    // Clearing the list makes a second call do nothing.
    call.outputs.clear();
}
