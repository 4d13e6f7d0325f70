/*
 * Turns a "K/N" text into a shard and picks that shard's share of a list; parsing leaves *shard
 * untouched on failure.
 */
#include "evaluation/shard.h"

#include <climits>

#include "evaluation/whole_number.h"

namespace trellon {

bool ParseShard(const std::string& text, Shard* shard) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  Shard parsed;
  if (!ParseInt(text.substr(0, slash), 0, INT_MAX, &parsed.index) ||
      !ParseInt(text.substr(slash + 1), 1, INT_MAX, &parsed.count) ||
      parsed.index >= parsed.count) {
    return false;
  }
  *shard = parsed;
  return true;
}

std::vector<std::string> SelectShard(const std::vector<std::string>& pictures, const Shard& shard) {
  std::vector<std::string> selected;
  // The count must be at least 1, or i would not advance. For shard 1/3 of 7 pictures, i is 1,
  // then 4, then 7 ends the loop.
  for (size_t i = static_cast<size_t>(shard.index); i < pictures.size();
       i += static_cast<size_t>(shard.count)) {
    selected.push_back(pictures[i]);
  }
  return selected;
}

}  // namespace trellon
