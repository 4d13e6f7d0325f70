// The options that say what a folder's pictures are and where their labels are, as `batch` and
// `compare` take them: --pictures GLOB[,GLOB...] (default *.bmp), --labels FILE (a CSV or JSON
// labels file; default the ground-truth .txt beside each picture) and --label-columns NAME,X,Y.
#ifndef TRELLON_CLI_DATASET_OPTIONS_H_
#define TRELLON_CLI_DATASET_OPTIONS_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "evaluation/labels.h"
#include "evaluation/picture_list.h"

namespace trellon::cli {

class DatasetOptions {
 public:
  // `add` is the command's AddValueOption (name, value name, help, value).
  using AddOption =
      std::function<void(const std::string&, const std::string&, const std::string&, std::string*)>;
  void AddTo(const AddOption& add);
  // Empty when the values are fine; else why not.
  std::string Problem(const CLI::App& app);

  const PicturePatterns& patterns() const { return patterns_; }
  const std::string& labelsFile() const { return labels_; }
  const LabelColumns& columns() const { return columns_; }

 private:
  std::string pictures_ = "*.bmp", labels_, labelColumns_;
  PicturePatterns patterns_ = DefaultPicturePatterns();
  LabelColumns columns_;
};

}  // namespace trellon::cli

#endif  // TRELLON_CLI_DATASET_OPTIONS_H_
