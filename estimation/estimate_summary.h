// EstimateSummary: everything one estimate of any method says about itself, in one struct: the
// point, how sure it is, whose point it kept, and where the time went, stage by stage.
//
// Every method has a fixed list of stages (MethodStages), the same for every picture, so that a
// table of summaries keeps its columns; a stage a picture did not reach has 0 ms. The stages
// follow one another on the caller's thread, except those marked `beside`: the fused method hands
// the texture and surface estimates to one of its estimator's helper threads while the edge method
// runs, so their times overlap the edge method's. The stages not marked beside therefore sum to a
// little less than the whole estimate (`ms`, which holds the bookkeeping between them and, with the
// Debug switch, the inspection pictures); the fused method's "fused_wait" is what the caller spent
// on the beside stages beyond its own (all of them when no helper was free).
//
// Stage names (snake_case, the method's name first, static storage):
//   edges    edges_preprocess, edges_line_evidence, edges_vote
//   texture  texture_prepare, texture_filter_bank, texture_vote
//   fused    edges_preprocess, edges_line_evidence, edges_vote, texture_prepare*,
//            texture_filter_bank*, texture_vote*, surface_likeness*, surface_search*, fused_wait,
//            fused_rule                                                    (* beside)
//   surface  surface_likeness, surface_search
// All times are milliseconds of the steady clock.
#ifndef TRELLON_ESTIMATION_ESTIMATE_SUMMARY_H_
#define TRELLON_ESTIMATION_ESTIMATE_SUMMARY_H_

#include <string>
#include <vector>

#include "estimation/estimation_method.h"
#include "estimation/fusion.h"
#include "pipeline/vanishing_point.h"
#include "timing/stage_times.h"

namespace trellon {

struct EstimateSummary {
  EstimationMethod method = kDefaultMethod;  // the method that ran
  // In the picture's whole pixels; (0, 0) when not found (the edge method keeps its previous point
  // after a missing picture). Tell "no estimate" by `found`, never by the point.
  VanishingPoint point{0, 0};
  // The kept point's own method's score (the scales differ between methods); 0 when not found.
  float score = 0;
  bool found = false;
  // Whose point was kept: kEdges, kTexture or kSurface for those methods, one of them or kBoth
  // (the agreeing points' mean) for fused; kNone when nothing was found.
  FusedSource source = FusedSource::kNone;
  // MethodStages(method), in that order, each with its milliseconds.
  StageTimes stages;
  double ms = 0;  // the whole estimate

  // "edges", "texture", "both", "surface" or "" (FusedSourceName).
  const char* sourceName() const { return FusedSourceName(source); }
  // The sum of the stages not marked beside: no more than `ms`.
  double CallerStageMilliseconds() const;
};

// The stages of `method` in their order, with 0 ms and `beside` set where the stage runs beside
// the caller's. Built once per process; every estimate lays its times on it.
const StageTimes& MethodStages(EstimationMethod method);
// Every method's stage names, each once, in the order of the methods and their stages: what a
// records file may hold columns for.
std::vector<const char*> AllStageNames();
// Whether `stage` runs beside the caller's stages in the method named `methodName` (a records
// file's method column): false for any other name, and for a stage the method does not have.
bool StageRunsBeside(const std::string& methodName, const char* stage);
// `stages` laid on MethodStages(method): each of the method's stages takes the milliseconds of the
// stage of its name in `stages` (0 when absent), so the list is the method's fixed one.
StageTimes OnMethodStages(EstimationMethod method, const StageTimes& stages);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_ESTIMATE_SUMMARY_H_
