// MethodEstimator: one picture through the chosen estimation method. The edge method is the
// caller's VanishingPointEstimator (the dialog's own, or a worker's), with its inspection output;
// the texture estimator and the fusion rule are the method estimator's own, built when a method
// first needs them. Not thread-safe: one per thread, as the estimators it holds.
#ifndef TRELLON_ESTIMATION_METHOD_ESTIMATOR_H_
#define TRELLON_ESTIMATION_METHOD_ESTIMATOR_H_

#include <memory>
#include <opencv2/core.hpp>

#include "estimation/estimate_summary.h"
#include "estimation/estimation_method.h"
#include "estimation/fusion.h"
#include "estimation/method_options.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"
#include "surface/surface_estimator.h"
#include "texture/texture_estimator.h"

namespace trellon {

class FusionRule;
struct FusedResult;

// The names of the methods' own inspection views (estimation_method.h), shown under the Debug
// switch by the methods whose rows list them.
inline constexpr const char* kTextureVotesWindow = kTextureVotesView.window;
inline constexpr const char* kTextureVotesBitmap = kTextureVotesView.bitmap;
inline constexpr const char* kSurfaceWindow = kSurfaceView.window;
inline constexpr const char* kSurfaceBitmap = kSurfaceView.bitmap;

// Which estimators a method runs beside the edge method's, and whether it fuses their points.
struct MethodParts {
  bool texture = false;
  bool surface = false;
  bool fusion = false;
};
MethodParts PartsOfMethod(EstimationMethod method);

class MethodEstimator {
 public:
  // `edges` and `inspection` are not owned and must outlive this object; `inspection` may be null.
  // `options` must be valid (MethodOptions::IsValid): its texture, surface and fusion parts go to
  // the estimators this object builds; the edge method runs with `edges`' own, which its builder
  // gave it (options.edges, for the runners below).
  MethodEstimator(VanishingPointEstimator* edges, Inspection* inspection,
                  EstimationMethod method = kDefaultMethod,
                  const MethodOptions& options = MethodOptions());
  ~MethodEstimator();
  MethodEstimator(const MethodEstimator&) = delete;
  MethodEstimator& operator=(const MethodEstimator&) = delete;

  EstimationMethod method() const { return method_; }
  const MethodOptions& options() const { return options_; }
  void SetMethod(EstimationMethod method);

  // `picture`: 8-bit BGR. The edge method runs Process and gives the edge estimator's result
  // unchanged; the texture and fused methods give their point rounded to whole pixels, their
  // score, and `found` false when they have no estimate. The edge estimator's vanishingPoint
  // changes only when the edge method runs (edges, fused). The result's stages are the method's
  // (MethodStages).
  const EstimateResult& Estimate(const cv::Mat& picture);
  const EstimateResult& result() const { return result_; }
  // The latest estimate as a whole: its result, source and method, its stages and its time (the
  // method's estimate and its inspection pictures, from Estimate's start to its end). The method's
  // stages with 0 ms before the first estimate.
  const EstimateSummary& summary() const { return summary_; }
  // The method whose point the latest estimate kept: "edges", "texture" or "surface", for "fused"
  // also "both" (the agreeing points' mean); "" when it found none.
  const char* source() const { return FusedSourceName(source_); }
  // Which method's point the latest fused estimate took; kNone after the other methods and when
  // the fused method found no point.
  FusedSource fusedSource() const {
    return method_ == EstimationMethod::kFused ? source_ : FusedSource::kNone;
  }

  VanishingPointEstimator& edges() { return *edges_; }
  // The texture estimator with its latest score map; null until the texture or fused method was
  // chosen.
  const TextureEstimator* texture() const { return texture_.get(); }
  // The surface estimator with its latest likeness; null until the surface or fused method was
  // chosen.
  const SurfaceEstimator* surface() const { return surface_.get(); }

 private:
  // One per method, each filling result_ and source_ (Estimate dispatches by a switch that names
  // every method).
  void EstimateEdges(const cv::Mat& picture);
  void EstimateTexture(const cv::Mat& picture);
  void EstimateFused(const cv::Mat& picture);
  void EstimateSurface(const cv::Mat& picture);
  void ShowTextureVotes(const cv::Mat& picture, const TextureEstimate& estimate);
  void ShowFusedVotes(const cv::Mat& picture, const FusedResult& fused);
  void ShowSurface(const cv::Mat& picture, const SurfaceEstimate& estimate);
  // Whether the view is wanted: debug output on, and the view in the method's row.
  bool Shows(const MethodView& view) const;
  void ShowView(const MethodView& view, const cv::Mat& image);

  VanishingPointEstimator* edges_;
  Inspection* inspection_;
  EstimationMethod method_;
  MethodOptions options_;
  // Builds what method_ estimates with, when it is chosen: its first estimate, which is timed,
  // then costs what the others do (the process's first texture estimator also builds the tables
  // every one shares).
  void BuildParts();

  std::unique_ptr<TextureEstimator> texture_;
  std::unique_ptr<SurfaceEstimator> surface_;
  std::unique_ptr<FusionRule> fusion_;
  EstimateResult result_;
  EstimateSummary summary_;
  // Whose point the latest estimate kept, whichever the method.
  FusedSource source_ = FusedSource::kNone;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_METHOD_ESTIMATOR_H_
