#include "estimation/fusion.h"

#include <algorithm>
#include <cmath>

#include "estimation/line_crossing.h"

namespace trellon {

const char* FusedSourceName(FusedSource source) {
  switch (source) {
    case FusedSource::kEdges:
      return "edges";
    case FusedSource::kTexture:
      return "texture";
    case FusedSource::kBoth:
      return "both";
    case FusedSource::kSurface:
      return "surface";
    case FusedSource::kNone:
      break;
  }
  return "";
}

namespace {

// The four grid cells around a working-picture point and their bilinear weights, the nearest
// border cells' outside the grid.
struct Around {
  cv::Point cells[4];
  float weights[4];
};

Around CellsAround(cv::Point2f p, int columns, int rows) {
  // Clamping comes before the split into cell and fraction, so the weights stay within 0..1 and
  // sum to 1 even for a point off the grid.
  const float gx = std::clamp((p.x - kTextureGridLeft) / kTextureGridStep, 0.0f,
                              static_cast<float>(columns - 1));
  const float gy = std::clamp(p.y / kTextureGridStep, 0.0f, static_cast<float>(rows - 1));
  // Stops one short of the last column so that x1 is a real neighbour: with 10 columns, gx = 9
  // gives x0 = 8, x1 = 9 and fx = 1. A single column gives x0 = x1 = 0.
  const int x0 = std::min(static_cast<int>(gx), std::max(0, columns - 2));
  const int y0 = std::min(static_cast<int>(gy), std::max(0, rows - 2));
  const int x1 = std::min(x0 + 1, columns - 1), y1 = std::min(y0 + 1, rows - 1);
  const float fx = gx - x0, fy = gy - y0;
  // Weights follow the order of the cells: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375, 0.125.
  return {{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}},
          {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy}};
}

}  // namespace

float ScoreAt(const cv::Mat& score, cv::Point2f p) {
  if (score.empty()) return 0;
  const Around around = CellsAround(p, score.cols, score.rows);
  float value = 0;
  for (int i = 0; i < 4; ++i) value += around.weights[i] * score.at<float>(around.cells[i]);
  return value;
}

FusedEstimate FusionRule::Fuse(const TextureEvidence& texture, const EdgeEvidence& edges,
                               cv::Size pictureSize, const SurfaceEvidence* surface) {
  votersCollected_ = false;
  FusedEstimate fused = Choose(texture, edges, pictureSize);
  if (surface != nullptr && surface->estimate.found) {
    ChooseWithSurface(texture, edges, *surface, pictureSize, &fused);
  }
  if (fused.found && edges.lines != nullptr) {
    const cv::Point2f crossing = LineCrossingNear(fused.point, *edges.lines, kLineRecordFrame,
                                                  std::hypot(pictureSize.width, pictureSize.height),
                                                  keepMaps_ ? &fused.crossingLines : nullptr);
    fused.crossed = crossing != fused.point;
    fused.point = crossing;
  }
  return fused;
}

FusedEstimate FusionRule::Choose(const TextureEvidence& texture, const EdgeEvidence& edges,
                                 cv::Size pictureSize) {
  FusedEstimate fused;
  lineScore_.release();
  joint_.release();
  const bool textureFound = texture.estimate.found;
  if (!textureFound && !edges.found) return fused;
  fused.found = true;
  if (!textureFound || !edges.found) {
    fused.source = textureFound ? FusedSource::kTexture : FusedSource::kEdges;
    fused.point = textureFound ? texture.estimate.point : edges.point;
    return fused;
  }
  const float diagonal =
      std::hypot(static_cast<float>(pictureSize.width), static_cast<float>(pictureSize.height));
  fused.apart = static_cast<float>(cv::norm(texture.estimate.point - edges.point)) / diagonal;
  const bool agree = fused.apart <= options_.agreement;
  const auto keepBoth = [&] {
    fused.source = FusedSource::kBoth;
    fused.point = options_.agreedTextureShare * texture.estimate.point +
                  (1 - options_.agreedTextureShare) * edges.point;
    return fused;
  };
  // Agreeing points need no line evidence: it is scored only to be shown.
  if (agree && !keepMaps_) return keepBoth();

  // The lines on the texture's grid, above their own chance. A point few lines aim at is normal
  // on a road and says nothing against it: below chance counts as 0, cell by cell. Only the cells
  // around the two points decide; the whole maps are made when they are to be shown.
  lineVoters_.Collect(edges.longLine, edges.orientation, &voters_);
  votersCollected_ = true;
  const cv::Point2f edgesWorking = TextureEstimator::WorkingPoint(edges.point, pictureSize);
  const cv::Point2f textureWorking =
      TextureEstimator::WorkingPoint(texture.estimate.point, pictureSize);
  const Around atEdges = CellsAround(edgesWorking, kTextureGridColumns, kTextureGridRows);
  const Around atTexture = CellsAround(textureWorking, kTextureGridColumns, kTextureGridRows);
  cells_.assign(atEdges.cells, atEdges.cells + 4);
  cells_.insert(cells_.end(), atTexture.cells, atTexture.cells + 4);
  ScoreCandidatesAboveChance(voters_, cells_, &cellScores_, &cellChances_);
  float linesAtEdges = 0, aboveAtEdges = 0, chanceAtEdges = 0;
  for (int i = 0; i < 4; ++i) {
    linesAtEdges += atEdges.weights[i] * std::max(0.0f, cellScores_[i]);
    aboveAtEdges += atEdges.weights[i] * cellScores_[i];
    chanceAtEdges += atEdges.weights[i] * cellChances_[i];
    fused.lineAtTexture += atTexture.weights[i] * std::max(0.0f, cellScores_[4 + i]);
  }
  fused.lineRiseAtEdges = chanceAtEdges > 0 ? aboveAtEdges / chanceAtEdges : 0.0f;
  fused.jointAtEdges = ScoreAt(texture.score, edgesWorking) + options_.lineWeight * linesAtEdges;
  fused.jointAtTexture =
      ScoreAt(texture.score, textureWorking) + options_.lineWeight * fused.lineAtTexture;
  if (keepMaps_) {
    vote_.Score(voters_, &lineScore_);
    SubtractChanceScore(voters_, &lineScore_);
    lineScore_ = cv::max(lineScore_, 0.0f);
    joint_ = texture.score.size() == lineScore_.size()
                 ? cv::Mat(texture.score + options_.lineWeight * lineScore_)
                 : cv::Mat(options_.lineWeight * lineScore_);
  }
  if (agree) return keepBoth();
  if (fused.jointAtEdges > fused.jointAtTexture && fused.lineRiseAtEdges >= options_.minLineRise) {
    fused.source = FusedSource::kEdges;
    fused.point = edges.point;
    return fused;
  }
  fused.source = FusedSource::kTexture;
  fused.point = texture.estimate.point;
  if (fused.lineAtTexture > options_.refineLineScore && texture.refinement != nullptr) {
    const cv::Point2f refined = texture.refinement->RefineWith(voters_, options_.refineLineWeight);
    fused.point = TextureEstimator::PicturePoint(refined, pictureSize);
    fused.refined = true;
  }
  return fused;
}

void FusionRule::ChooseWithSurface(const TextureEvidence& texture, const EdgeEvidence& edges,
                                   const SurfaceEvidence& surface, cv::Size pictureSize,
                                   FusedEstimate* fused) {
  const cv::Point2f surfacePoint = surface.estimate.point;
  if (!fused->found) {
    fused->found = true;
    fused->source = FusedSource::kSurface;
    fused->point = surfacePoint;
    return;
  }
  // Two methods that agree outvote the third. A surface point that agrees with the kept one would
  // move it less than the crossing does. Either way the kept point stays, and no line is scored.
  const float diagonal =
      std::hypot(static_cast<float>(pictureSize.width), static_cast<float>(pictureSize.height));
  if (fused->source == FusedSource::kBoth ||
      cv::norm(surfacePoint - fused->point) <= options_.agreement * diagonal) {
    return;
  }
  // Texture and lines at both points, as the two methods' rule reads them.
  if (!votersCollected_) lineVoters_.Collect(edges.longLine, edges.orientation, &voters_);
  const cv::Point2f keptWorking = TextureEstimator::WorkingPoint(fused->point, pictureSize);
  const cv::Point2f surfaceWorking = TextureEstimator::WorkingPoint(surfacePoint, pictureSize);
  const Around atKept = CellsAround(keptWorking, kTextureGridColumns, kTextureGridRows);
  const Around atSurface = CellsAround(surfaceWorking, kTextureGridColumns, kTextureGridRows);
  cells_.assign(atKept.cells, atKept.cells + 4);
  cells_.insert(cells_.end(), atSurface.cells, atSurface.cells + 4);
  ScoreCandidatesAboveChance(voters_, cells_, &cellScores_, &cellChances_);
  float linesAtKept = 0, linesAtSurface = 0;
  for (int i = 0; i < 4; ++i) {
    linesAtKept += atKept.weights[i] * std::max(0.0f, cellScores_[i]);
    linesAtSurface += atSurface.weights[i] * std::max(0.0f, cellScores_[4 + i]);
  }
  const float keptEvidence =
      ScoreAt(texture.score, keptWorking) + options_.lineWeight * linesAtKept;
  const float surfaceEvidence =
      ScoreAt(texture.score, surfaceWorking) + options_.lineWeight * linesAtSurface;
  // The surface's term: its apex score there (1 at its own point) times its confidence above the
  // least that finds a surface, in units of the kept point's own evidence.
  const float unit = options_.surfaceWeight *
                     std::max(0.0f, surface.estimate.confidence - surface.minConfidence) *
                     std::max(0.0f, keptEvidence);
  const auto apexScoreAt = [&](cv::Point2f picturePoint) {
    return std::max(0.0f, SurfaceScoreAt(surface.apexScore, SurfaceEstimator::WorkingPoint(
                                                                picturePoint, pictureSize)));
  };
  fused->jointAtKept = keptEvidence + unit * apexScoreAt(fused->point);
  fused->jointAtSurface = surfaceEvidence + unit * apexScoreAt(surfacePoint);
  if (fused->jointAtSurface > fused->jointAtKept) {
    fused->source = FusedSource::kSurface;
    fused->point = surfacePoint;
    fused->refined = false;
  }
}

}  // namespace trellon
