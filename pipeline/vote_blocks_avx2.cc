// The vote's block scoring for processors with AVX2 (about a sixth faster than the baseline's on
// 640x480 pictures). The instruction set is chosen after every header is included: the library
// code they define (the containers, the direction table) stays baseline code wherever the
// compiler places its copy, so the rest of the program never runs an AVX2 instruction by way of
// this file; only the functions defined below are AVX2 code, and they run only on a processor
// that has it (VectorPath). No multiplication and addition are fused (-ffp-contract=off, and no
// FMA), so the sums are the baseline's.
#include "pipeline/vote_blocks.h"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define TRELLON_VOTE_BLOCKS_AVX2 1
#include "pipeline/vote_blocks_body.h"

namespace trellon::vote_blocks {

void ScoreBlockAvx2(const BlockJob& job) { ScoreBlockHere(job); }

}  // namespace trellon::vote_blocks

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // defined(__x86_64__)
