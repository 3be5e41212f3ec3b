// Hints to the compiler for the hot paths: branch expectations, forced inlining, prefetches.
// The one place that spells them; compilers without them get plain code.
#pragma once

#if defined(__GNUC__)
#define KIV_LIKELY(condition) __builtin_expect(!!(condition), 1)
#define KIV_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#define KIV_ALWAYS_INLINE inline __attribute__((always_inline))
#define KIV_PREFETCH(address) __builtin_prefetch(address)
#else
#define KIV_LIKELY(condition) (condition)
#define KIV_UNLIKELY(condition) (condition)
#define KIV_ALWAYS_INLINE inline
#define KIV_PREFETCH(address) ((void)(address))
#endif
