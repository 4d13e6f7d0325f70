// The vote's block scoring for every processor the program was built for.
#include "pipeline/vote_blocks.h"

#define TRELLON_VOTE_BLOCKS_AVX2 0
#include "pipeline/vote_blocks_body.h"

namespace trellon::vote_blocks {

void ScoreBlockBaseline(const BlockJob& job) { ScoreBlockHere(job); }

}  // namespace trellon::vote_blocks
