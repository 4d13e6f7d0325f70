/*
 * Settles what a batch runs with: a default worker count, a check that stops at the first bad
 * setting and gives its reason, and the shard's share of the folder's pictures.
 */
#include "evaluation/batch_settings.h"

#include <algorithm>
#include <thread>

#include "evaluation/picture_list.h"

namespace trellon {

int DefaultBatchJobs() {
  // hardware_concurrency may return 0 when the count is unknown, and 0 jobs would fail IsValid.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool BatchSettings::IsValid(std::string* why) const {
  if (folder.empty()) {
    *why = "the folder must be named";
  } else if (jobs < 1) {
    *why = "jobs must be at least 1";
  } else if (shard.count < 1 || shard.index < 0 || shard.index >= shard.count) {
    *why = "the shard must be K/N with 0 <= K < N";
  } else if (pictures.empty()) {
    *why = "no picture pattern given";
  } else if (maxPixels < 1) {
    *why = "the pixel limit must be at least 1";
  } else if (ParseMethodName(MethodName(method)) != method) {
    *why = "unknown estimation method";
  } else {
    return options.IsValid(why);  // naming the setting
  }
  return false;
}

bool ListBatchPictures(const std::string& folder, const Shard& shard,
                       std::vector<std::string>* names, const PicturePatterns& patterns) {
  // Tells an empty folder, which succeeds with no names, from one that cannot be listed.
  bool listed = false;
  const std::vector<std::string> entries = ListPictures(folder, patterns, &listed);
  names->clear();
  if (!listed) return false;
  std::vector<std::string> files;
  for (const std::string& entry : entries) {
    // Dropped before SelectShard, so a sub-folder takes up no place in the split.
    if (!IsFolderEntry(entry)) files.push_back(entry);
  }
  *names = SelectShard(files, shard);
  return true;
}

}  // namespace trellon
