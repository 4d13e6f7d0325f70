// Sharding a picture list for many machines: shard K of N (0 <= K < N) takes the pictures at list
// positions K, K + N, K + 2N, ... so independent jobs split a folder with no coordinator.
#ifndef TRELLON_EVALUATION_SHARD_H_
#define TRELLON_EVALUATION_SHARD_H_

#include <string>
#include <vector>

namespace trellon {

struct Shard {
  int index = 0;  // K
  int count = 1;  // N
};

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& text, Shard* shard);

std::vector<std::string> SelectShard(const std::vector<std::string>& pictures, const Shard& shard);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_SHARD_H_
