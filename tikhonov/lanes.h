// SPDX-License-Identifier: BSD-3-Clause
//
// The lane types of the sweep: a register of `width` doubles and the
// operations the sweep applies to every lane at once.
//
// Each operation is the IEEE operation of the scalar code on every lane
// (add, subtract, multiply, divide and square root are correctly rounded,
// so a lane gives the scalar bits), plus what replaces the scalar code's
// branches: compares that make masks, and selections by mask.  Nothing is
// fused: there is no multiply-add here, and the build keeps contraction off.
//
//   ScalarLanes  one double, plain C++: any processor.
//   Sse2Lanes    two doubles, SSE2: every x86-64 processor.
//   Avx2Lanes    four doubles, AVX2: compiled for that target only, called
//                only where the processor has it (see dispatch.cpp).
//   Avx512Lanes  eight doubles, AVX-512F: the same; its masks are mask
//                registers, one bit a lane.
#ifndef BANDQR_LANES_H
#define BANDQR_LANES_H

#include <cmath>
#include <cstdint>

#include "batch.h"

#if defined(__x86_64__) || defined(_M_X64)
#define BANDQR_X86_64 1
#include <immintrin.h>
#endif

// What the AVX2 functions are compiled for.  MSVC needs no flag for
// intrinsics; gcc and clang compile a function for a target by attribute,
// so that the rest of the build stays baseline x86-64.
#if defined(_MSC_VER) && !defined(__clang__)
#define BANDQR_TARGET_AVX2
#else
#define BANDQR_TARGET_AVX2 __attribute__((target("avx2")))
#endif

// The AVX-512F functions, where the compiler builds them (batch.h).  Only
// AVX-512F is used: its integer logic gives the sign operations that
// AVX-512DQ would.
#if defined(BANDQR_HAS_AVX512)
#if defined(_MSC_VER) && !defined(__clang__)
#define BANDQR_TARGET_AVX512
#else
#define BANDQR_TARGET_AVX512 __attribute__((target("avx512f")))
#endif
#endif

namespace bandqr::detail {

struct ScalarLanes {
    using V = double;
    using Mask = bool;
    static constexpr int width = 1;

    static V broadcast(double x) { return x; }
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    static V sqrt(V a) { return std::sqrt(a); }
    static V abs(V a) { return std::fabs(a); }
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a > b ? a : b; }
    // |x| not of positive magnitude: +0, -0 or NaN.
    static Mask zeroOrNaN(V magnitude) { return !(magnitude > 0.0); }
    static Mask greaterOrEqual(V a, V b) { return a >= b; }
    static V select(Mask m, V ifSet, V ifClear) { return m ? ifSet : ifClear; }
    // -(a/b) with a the smaller magnitude of (p, q) and b the larger, as a
    // correctly rounded quotient: its magnitude over the sign opposite to
    // that of p*q.
    static V negatedRatio(V p, V q, V ap, V aq)
    {
        const V quotient = min(ap, aq) / max(ap, aq);
        return std::signbit(p) == std::signbit(q) ? -quotient : quotient;
    }
};

#if defined(BANDQR_X86_64)
struct Sse2Lanes {
    using V = __m128d;
    using Mask = __m128d;
    static constexpr int width = 2;

    static V broadcast(double x) { return _mm_set1_pd(x); }
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V sqrt(V a) { return _mm_sqrt_pd(a); }
    static V abs(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static Mask zeroOrNaN(V magnitude) { return _mm_cmpngt_pd(magnitude, _mm_setzero_pd()); }
    static Mask greaterOrEqual(V a, V b) { return _mm_cmpge_pd(a, b); }
    static V select(Mask m, V ifSet, V ifClear)
    {
        return _mm_or_pd(_mm_and_pd(m, ifSet), _mm_andnot_pd(m, ifClear));
    }
    static V negatedRatio(V p, V q, V ap, V aq)
    {
        const V signsAlike = _mm_andnot_pd(_mm_xor_pd(p, q), _mm_set1_pd(-0.0));
        return _mm_xor_pd(_mm_div_pd(_mm_min_pd(ap, aq), _mm_max_pd(ap, aq)), signsAlike);
    }
};

struct Avx2Lanes {
    using V = __m256d;
    using Mask = __m256d;
    static constexpr int width = 4;

    BANDQR_TARGET_AVX2 static V broadcast(double x) { return _mm256_set1_pd(x); }
    BANDQR_TARGET_AVX2 static V load(const double* p) { return _mm256_loadu_pd(p); }
    BANDQR_TARGET_AVX2 static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    BANDQR_TARGET_AVX2 static V add(V a, V b) { return _mm256_add_pd(a, b); }
    BANDQR_TARGET_AVX2 static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    BANDQR_TARGET_AVX2 static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    BANDQR_TARGET_AVX2 static V div(V a, V b) { return _mm256_div_pd(a, b); }
    BANDQR_TARGET_AVX2 static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    BANDQR_TARGET_AVX2 static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    BANDQR_TARGET_AVX2 static V min(V a, V b) { return _mm256_min_pd(a, b); }
    BANDQR_TARGET_AVX2 static V max(V a, V b) { return _mm256_max_pd(a, b); }
    BANDQR_TARGET_AVX2 static Mask zeroOrNaN(V magnitude)
    {
        return _mm256_cmp_pd(magnitude, _mm256_setzero_pd(), _CMP_NGT_UQ);
    }
    BANDQR_TARGET_AVX2 static Mask greaterOrEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    BANDQR_TARGET_AVX2 static V select(Mask m, V ifSet, V ifClear)
    {
        return _mm256_blendv_pd(ifClear, ifSet, m);
    }
    BANDQR_TARGET_AVX2 static V negatedRatio(V p, V q, V ap, V aq)
    {
        const V signsAlike = _mm256_andnot_pd(_mm256_xor_pd(p, q), _mm256_set1_pd(-0.0));
        return _mm256_xor_pd(_mm256_div_pd(_mm256_min_pd(ap, aq), _mm256_max_pd(ap, aq)), signsAlike);
    }
};
#endif

#if defined(BANDQR_HAS_AVX512)
struct Avx512Lanes {
    using V = __m512d;
    using Mask = __mmask8;
    static constexpr int width = 8;

    BANDQR_TARGET_AVX512 static V broadcast(double x) { return _mm512_set1_pd(x); }
    BANDQR_TARGET_AVX512 static V load(const double* p) { return _mm512_loadu_pd(p); }
    BANDQR_TARGET_AVX512 static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    BANDQR_TARGET_AVX512 static V add(V a, V b) { return _mm512_add_pd(a, b); }
    BANDQR_TARGET_AVX512 static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    BANDQR_TARGET_AVX512 static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    BANDQR_TARGET_AVX512 static V div(V a, V b) { return _mm512_div_pd(a, b); }
    BANDQR_TARGET_AVX512 static V sqrt(V a) { return _mm512_sqrt_pd(a); }
    BANDQR_TARGET_AVX512 static V abs(V a)
    {
        return _mm512_castsi512_pd(_mm512_andnot_si512(signBit(), _mm512_castpd_si512(a)));
    }
    BANDQR_TARGET_AVX512 static V min(V a, V b) { return _mm512_min_pd(a, b); }
    BANDQR_TARGET_AVX512 static V max(V a, V b) { return _mm512_max_pd(a, b); }
    BANDQR_TARGET_AVX512 static Mask zeroOrNaN(V magnitude)
    {
        return _mm512_cmp_pd_mask(magnitude, _mm512_setzero_pd(), _CMP_NGT_UQ);
    }
    BANDQR_TARGET_AVX512 static Mask greaterOrEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    BANDQR_TARGET_AVX512 static V select(Mask m, V ifSet, V ifClear)
    {
        return _mm512_mask_blend_pd(m, ifClear, ifSet);
    }
    BANDQR_TARGET_AVX512 static V negatedRatio(V p, V q, V ap, V aq)
    {
        const __m512i signsAlike = _mm512_andnot_si512(
            _mm512_xor_si512(_mm512_castpd_si512(p), _mm512_castpd_si512(q)), signBit());
        const V quotient = _mm512_div_pd(_mm512_min_pd(ap, aq), _mm512_max_pd(ap, aq));
        return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(quotient), signsAlike));
    }
    BANDQR_TARGET_AVX512 static __m512i signBit() { return _mm512_set1_epi64(INT64_MIN); }
};
#endif

}  // namespace bandqr::detail

#endif
