/*
 * Takes one picture through the method held in method_ and leaves the answer in result_, source_
 * and summary_. Estimate picks one function per method; each fills result_ and source_ and draws
 * the method's views, after which the shared tail of Estimate sets the stages and copies the
 * outcome into summary_. The texture, surface and fusion objects are used without a null test, so
 * BuildParts has to run for method_ before Estimate does, which is why both the constructor and
 * SetMethod call it.
 */
#include "estimation/method_estimator.h"

#include <cmath>

#include "estimation/fused_estimator.h"
#include "estimation/fused_votes_image.h"
#include "estimation/fusion.h"
#include "surface/surface_image.h"
#include "texture/texture_votes_image.h"

namespace trellon {

namespace {

// A point of the texture or fused methods in the picture's whole pixels, as the edge method gives
// its own.
VanishingPoint WholePixels(cv::Point2f point) {
  // Rounds to the nearest pixel, where a plain cast would cut toward zero: 159.7 gives 160, not
  // 159.
  return VanishingPoint{static_cast<int>(std::lround(point.x)),
                        static_cast<int>(std::lround(point.y))};
}

}  // namespace

MethodEstimator::MethodEstimator(VanishingPointEstimator* edges, Inspection* inspection,
                                 EstimationMethod method, const MethodOptions& options)
    : edges_(edges), inspection_(inspection), method_(method), options_(options) {
  // Reads method_ and options_, both already set by the initialiser list.
  BuildParts();
}

// Defined here because the header also names FusionRule by a forward declaration, and unique_ptr
// needs the complete type to delete it.
MethodEstimator::~MethodEstimator() = default;

// Estimators built for an earlier method are kept, so switching back to it builds nothing again.
void MethodEstimator::SetMethod(EstimationMethod method) {
  method_ = method;
  BuildParts();
}

// The edge method has no flag, since its estimator comes from the caller. Fusion is set together
// with texture and surface because the fused run is handed all three.
MethodParts PartsOfMethod(EstimationMethod method) {
  MethodParts parts;
  switch (method) {
    case EstimationMethod::kEdges:
      break;
    case EstimationMethod::kTexture:
      parts.texture = true;
      break;
    case EstimationMethod::kFused:
      parts.texture = parts.surface = parts.fusion = true;
      break;
    case EstimationMethod::kSurface:
      parts.surface = true;
      break;
  }
  return parts;
}

void MethodEstimator::BuildParts() {
  // The empty-stages test covers the first call, when summary_ may already hold the same method by
  // default. Choosing the current method again keeps the latest summary.
  if (summary_.method != method_ || summary_.stages.empty()) {
    summary_ = EstimateSummary{};
    summary_.method = method_;
    summary_.stages = MethodStages(method_);
  }
  const MethodParts parts = PartsOfMethod(method_);
  // An estimator is built once. Nothing changes options_ after construction, so one built earlier
  // still has the right settings.
  if (parts.texture && !texture_) texture_ = std::make_unique<TextureEstimator>(options_.texture);
  if (parts.surface && !surface_) surface_ = std::make_unique<SurfaceEstimator>(options_.surface);
  if (parts.fusion && !fusion_) fusion_ = std::make_unique<FusionRule>(options_.fusion);
}

const EstimateResult& MethodEstimator::Estimate(const cv::Mat& picture) {
  StageClock clock;
  switch (method_) {
    case EstimationMethod::kEdges:
      EstimateEdges(picture);
      break;
    case EstimationMethod::kTexture:
      EstimateTexture(picture);
      break;
    case EstimationMethod::kFused:
      EstimateFused(picture);
      break;
    case EstimationMethod::kSurface:
      EstimateSurface(picture);
      break;
  }
  // Done before the copy below, so that the result and the summary carry the same stages.
  result_.stages = OnMethodStages(method_, result_.stages);
  summary_.method = method_;
  summary_.point = result_.point;
  summary_.score = result_.score;
  summary_.found = result_.found;
  summary_.source = source_;
  summary_.stages = result_.stages;
  summary_.ms = clock.Lap();
  return result_;
}

// result_ is a copy, so the stages Estimate sets afterwards don't touch the edge estimator's own
// result.
void MethodEstimator::EstimateEdges(const cv::Mat& picture) {
  edges_->Process(picture);
  result_ = edges_->result();
  source_ = result_.found ? FusedSource::kEdges : FusedSource::kNone;
}

void MethodEstimator::EstimateSurface(const cv::Mat& picture) {
  // Clears what the last picture left. Without an estimate the point stays at (0, 0), and found,
  // not the point, tells the two cases apart.
  result_ = EstimateResult{};
  result_.point = VanishingPoint{0, 0};
  const SurfaceEstimate surface = surface_->Estimate(picture);
  result_.found = surface.found;
  result_.score = surface.confidence;
  if (surface.found) result_.point = WholePixels(surface.point);
  result_.stages = surface.stages;
  source_ = surface.found ? FusedSource::kSurface : FusedSource::kNone;
  ShowSurface(picture, surface);
}

void MethodEstimator::EstimateTexture(const cv::Mat& picture) {
  result_ = EstimateResult{};
  result_.point = VanishingPoint{0, 0};
  const TextureEstimate texture = texture_->Estimate(picture);
  result_.found = texture.found;
  result_.score = texture.score;
  if (texture.found) result_.point = WholePixels(texture.point);
  result_.stages = texture.stages;
  source_ = texture.found ? FusedSource::kTexture : FusedSource::kNone;
  ShowTextureVotes(picture, texture);
}

void MethodEstimator::EstimateFused(const cv::Mat& picture) {
  result_ = EstimateResult{};
  result_.point = VanishingPoint{0, 0};
  // Must come before the fusing run: ShowFusedVotes reads the joint map afterwards, and the maps
  // are asked for just when debug output is on.
  fusion_->KeepMaps(inspection_ != nullptr && inspection_->Enabled() && inspection_->Debug());
  // The member function of the same name hides the free one, hence the namespace in the call.
  const FusedResult fused =
      trellon::EstimateFused(picture, edges_, texture_.get(), surface_.get(), fusion_.get());
  result_.found = fused.fused.found;
  source_ = fused.fused.source;
  // The chosen method's own score: the two scales differ, so the score says how sure the source
  // of the point was, not how it compares with the other method's. The agreeing points' mean
  // takes the texture's, the larger share.
  result_.score = fused.fused.source == FusedSource::kEdges     ? fused.edgesScore
                  : fused.fused.source == FusedSource::kSurface ? fused.surface.confidence
                  : fused.fused.source == FusedSource::kNone    ? 0.0f
                                                                : fused.texture.score;
  if (fused.fused.found) result_.point = WholePixels(fused.fused.point);
  result_.stages = fused.stages;
  ShowFusedVotes(picture, fused);
}

// The null test comes first because a caller may pass no inspection.
bool MethodEstimator::Shows(const MethodView& view) const {
  return inspection_ != nullptr && inspection_->Enabled() && inspection_->Debug() &&
         ShowsView(method_, view);
}

// Uses inspection_ without a null test, so call it only after Shows has returned true.
void MethodEstimator::ShowView(const MethodView& view, const cv::Mat& image) {
  if (image.empty()) return;
  inspection_->Save(view.bitmap, image);
  inspection_->Show(view.window, image);
}

void MethodEstimator::ShowFusedVotes(const cv::Mat& picture, const FusedResult& fused) {
  if (Shows(kTextureVotesView)) {
    // Both points on the map they were chosen on: the joint one when both were found.
    const cv::Mat& map =
        fusion_->jointScore().empty() ? texture_->scoreMap() : fusion_->jointScore();
    ShowView(kTextureVotesView, DrawFusedVotes(picture, map, fused.texture, fused.edgesFound,
                                               fused.edgesPoint, fused.fused));
  }
  // Outside the test above, because the surface view is decided by its own entry in the method's
  // row.
  ShowSurface(picture, fused.surface);
}

void MethodEstimator::ShowSurface(const cv::Mat& picture, const SurfaceEstimate& estimate) {
  if (Shows(kSurfaceView)) {
    ShowView(kSurfaceView, DrawSurface(picture, surface_->likeness(), estimate));
  }
}

void MethodEstimator::ShowTextureVotes(const cv::Mat& picture, const TextureEstimate& estimate) {
  if (Shows(kTextureVotesView)) {
    // The picture is drawn inside the test, so a run without debug output doesn't pay for it.
    ShowView(kTextureVotesView, DrawTextureVotes(picture, texture_->scoreMap(), estimate));
  }
}

}  // namespace trellon
