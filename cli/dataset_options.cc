/*
 * Registers the dataset options through the command's own callback and later checks and parses
 * their texts, so Problem must succeed before patterns() and columns() can be relied on for the
 * user's choice.
 */
#include "cli/dataset_options.h"

namespace trellon::cli {

void DatasetOptions::AddTo(const AddOption& add) {
  add("--pictures", "GLOB,...",
      "the folder's pictures: names matching one of the patterns, letter case ignored\n"
      "(default: *.bmp), for example '*.png,*.jpg'",
      &pictures_);
  add("--labels", "FILE",
      "score against the labels of FILE (CSV with a header, or JSON records), not the\n"
      "ground-truth .txt beside each picture",
      &labels_);
  add("--label-columns", "NAME,X,Y",
      "the labels file's columns (default: the first of name/file/filename/image/path,\n"
      "gt_x/vp_x/x and gt_y/vp_y/y)",
      &labelColumns_);
}

std::string DatasetOptions::Problem(const CLI::App& app) {
  std::string why;
  if (!ParsePicturePatterns(pictures_, &patterns_, &why)) return "--pictures: " + why;
  // An empty labels_ means no labels file was asked for, so the option's count is needed to tell
  // that from an explicit empty value.
  if (app.count("--labels") > 0 && labels_.empty()) return "--labels needs a non-empty value";
  if (app.count("--label-columns") > 0) {
    if (labels_.empty()) return "--label-columns needs --labels";
    if (!ParseLabelColumns(labelColumns_, &columns_, &why)) return why;
  }
  return "";
}

}  // namespace trellon::cli
