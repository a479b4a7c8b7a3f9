#pragma once

// Builds a hot loop for AVX2 and for plain x86-64, the one chosen as the program loads. That
// choice takes the loader's indirect functions, which only ELF systems have; elsewhere the loop is
// built once, for plain x86-64.
#if defined(__ELF__) && defined(__x86_64__)
#define KELVANE_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define KELVANE_VECTOR_CLONES
#endif
