// trellon-compare-dev: for each folder of labelled pictures (NAME.bmp beside NAME.txt) and each
// method, the pictures, mean and median normalised error (distance / picture diagonal), the
// shares within 0.05 and 0.10 and the median milliseconds per picture, on one thread.
// A development tool: `trellon-compare-dev [--csv FILE] FOLDER...`; --csv writes one line per
// picture and method, with the fusion's evidence on the fused lines.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "evaluation/ground_truth.h"
#include "pipeline/vanishing_point_estimator.h"
#include "texture/fused_estimator.h"
#include "texture/texture_estimator.h"

namespace {

// The common result each estimator is reduced to, so that one loop can time and score them all.
struct Outcome {
  cv::Point2f point;
  bool found = false;
};

// The name is printed in the table and the CSV, and also decides which row gets the count of edge
// choices.
struct Method {
  std::string name;
  std::function<Outcome(const cv::Mat&)> run;
};

// Takes a copy because sorting reorders the values, and gives 0 for an empty list.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // An even count averages the middle two: 1, 2, 3, 10 has n = 4, so values[1] and values[2] give
  // 2.5.
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);  // one core, as the estimators' costs are stated
  std::vector<std::string> folders;
  std::string csvPath;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The bound check keeps the step to the file name inside argv.
    if (argument == "--csv" && i + 1 < argc) {
      csvPath = argv[++i];
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.empty()) {
    std::cerr << "usage: trellon-compare-dev [--csv FILE] FOLDER...\n";
    return 1;
  }
  std::ofstream csv;
  if (!csvPath.empty()) {
    csv.open(csvPath);
    csv << "folder,picture,method,x,y,found,truth_x,truth_y,error,ms,apart,support,lconv,tconv,"
           "ex,ey,tx,ty,efound\n";
  }

  // Built once and reused for every picture and folder, so construction stays out of the timings.
  // The lambdas below hold references to these and to the two variables after them.
  trellon::VanishingPointEstimator edges;
  trellon::TextureEstimator texture;
  trellon::FusedEstimator fusedEstimator;
  int edgeChoices = 0;
  // Carries the fusion's evidence from the fused method's run to the CSV line written right after
  // it.
  std::string detail;
  const std::vector<Method> methods = {
      {"edges",
       [&](const cv::Mat& picture) {
         edges.Process(picture);
         // Process leaves its answer in the estimator's members, so the point and score are read
         // before the next picture replaces them. A find here means a positive voted score.
         return Outcome{cv::Point2f(static_cast<float>(edges.vanishingPoint.x),
                                    static_cast<float>(edges.vanishingPoint.y)),
                        edges.voteStage->votedScore > 0};
       }},
      {"texture",
       [&](const cv::Mat& picture) {
         const trellon::TextureEstimate estimate = texture.Estimate(picture);
         return Outcome{estimate.point, estimate.found};
       }},
      {"fused",
       [&](const cv::Mat& picture) {
         const trellon::FusedResult result = fusedEstimator.Estimate(picture);
         // Adds 1 when the fusion took the edges' point and 0 otherwise.
         edgeChoices += result.fused.source == trellon::FusedSource::kEdges;
         // The order must match the CSV header from apart to efound.
         detail = std::to_string(result.fused.apart) + ',' +
                  std::to_string(result.fused.textureSupport) + ',' +
                  std::to_string(result.fused.lineConvergence) + ',' +
                  std::to_string(result.fused.textureConvergence) + ',' +
                  std::to_string(result.edgesPoint.x) + ',' + std::to_string(result.edgesPoint.y) +
                  ',' + std::to_string(result.texture.point.x) + ',' +
                  std::to_string(result.texture.point.y) + ',' + std::to_string(result.edgesFound);
         return Outcome{result.fused.point, result.fused.found};
       }},
  };

  std::printf("%-28s %-8s %8s %6s %8s %8s %7s %7s %8s\n", "folder", "method", "pictures", "found",
              "mean", "median", "<=0.05", "<=0.10", "med ms");
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".bmp") names.push_back(entry.path().filename().string());
    }
    // A folder that cannot be opened gives an empty iteration and sets the error, so it is
    // reported here and the remaining folders still run.
    if (error) {
      std::cerr << folder << ": " << error.message() << "\n";
      continue;
    }
    std::sort(names.begin(), names.end());
    // These three lists run in parallel: index i is the same picture in each, so a name is added
    // to all of them or to none.
    std::vector<cv::Mat> pictures;
    std::vector<cv::Point2f> truths;
    std::vector<std::string> kept;
    for (const std::string& name : names) {
      int x = 0, y = 0;
      // Pictures without readable ground truth are left out, so the pictures column can be smaller
      // than the number of bitmaps in the folder.
      if (!trellon::ReadGroundTruthIn(folder, name, &x, &y)) continue;
      cv::Mat picture = cv::imread(folder + "/" + name, cv::IMREAD_COLOR);
      if (picture.empty()) continue;
      // Decoded pictures are held in memory for the whole folder, which keeps disk reading and
      // decoding out of the measured times.
      pictures.push_back(picture);
      truths.emplace_back(static_cast<float>(x), static_cast<float>(y));
      kept.push_back(name);
    }
    for (const Method& method : methods) {
      std::vector<double> errors, ms;
      int found = 0;
      for (size_t i = 0; i < pictures.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = method.run(pictures[i]);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Dividing by the diagonal makes sizes comparable: at 640x480 the diagonal is 800, so a
        // point 40 pixels off scores 0.05 and still counts in the first share.
        const double diagonal = std::hypot(pictures[i].cols, pictures[i].rows);
        const double error =
            std::hypot(outcome.point.x - truths[i].x, outcome.point.y - truths[i].y) / diagonal;
        // Pictures where the method found nothing count too, with whatever point it returned, so
        // the found column is needed to read the mean.
        errors.push_back(error);
        found += outcome.found;
        if (csv) {
          csv << folder << ',' << kept[i] << ',' << method.name << ',' << outcome.point.x << ','
              << outcome.point.y << ',' << outcome.found << ',' << truths[i].x << ',' << truths[i].y
              << ',' << error << ',' << ms.back() << ',' << detail << '\n';
          // Cleared once written, so that evidence from a fused run does not reach the next
          // folder's edges and texture lines.
          detail.clear();
        }
      }
      double sum = 0;
      int within5 = 0, within10 = 0;
      for (double e : errors) {
        sum += e;
        within5 += e <= 0.05;
        within10 += e <= 0.10;
      }
      // At least 1, so a folder with no usable pictures prints zeros instead of dividing by zero.
      const double n = std::max<size_t>(1, errors.size());
      std::string label = std::filesystem::path(folder).filename().string();
      // A path with a trailing slash has an empty file name: "scenes/demo/" is labelled "demo"
      // through its parent path.
      if (label.empty()) label = std::filesystem::path(folder).parent_path().filename().string();
      std::printf("%-28s %-8s %8zu %6d %8.4f %8.4f %6.1f%% %6.1f%% %8.2f", label.c_str(),
                  method.name.c_str(), errors.size(), found, sum / n, Median(errors),
                  100.0 * within5 / n, 100.0 * within10 / n, Median(ms));
      if (method.name == "fused") std::printf("  (edges chosen %d)", edgeChoices);
      std::printf("\n");
      // Reset after each row, so the count printed for the fused method covers one folder only.
      edgeChoices = 0;
    }
  }
  return 0;
}
