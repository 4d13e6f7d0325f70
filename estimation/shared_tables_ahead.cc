#include "estimation/shared_tables_ahead.h"

#include <system_error>

#include "estimation/method_estimator.h"
#include "surface/surface_estimator.h"
#include "texture/texture_filter_bank.h"
#include "texture/texture_vote.h"

namespace trellon {

namespace {

// Making one builds its tables; it is dropped at once. A failure (memory ran out) is left
// to the estimator that needs them next, which builds them anew and meets it where it is reported.
template <typename Part>
void BuildByMakingOne() {
  try {
    const Part part;
    (void)part;
  } catch (...) {
  }
}

}  // namespace

SharedTablesAhead::SharedTablesAhead(EstimationMethod method) {
  const MethodParts parts = PartsOfMethod(method);
  // A thread the system cannot start leaves its tables to the first estimator, as without this.
  try {
    if (parts.texture) {
      builders_.emplace_back(BuildByMakingOne<TextureFilterBank>);
      builders_.emplace_back(BuildByMakingOne<TextureVote>);
    }
    if (parts.surface) builders_.emplace_back(BuildByMakingOne<SurfaceEstimator>);
  } catch (const std::system_error&) {
  }
}

SharedTablesAhead::~SharedTablesAhead() {
  for (std::thread& builder : builders_) builder.join();
}

}  // namespace trellon
