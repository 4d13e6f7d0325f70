// Estimates each picture named on the command line with the chosen method and prints one line
// per picture: its path, x, y and found, as the first columns of `trellon-cli estimate --csv`.
//
//   estimate_pictures [--method edges|texture|fused] PICTURE...
#include <trellon/estimation/estimation_method.h>
#include <trellon/estimation/still_run.h>
#include <trellon/io/picture_decoding.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  trellon::EstimationMethod method = trellon::kDefaultMethod;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--method") == 0) {
    const auto named = trellon::ParseMethodName(argv[2]);
    if (!named) {
      std::fprintf(stderr, "estimate_pictures: no method named %s\n", argv[2]);
      return 2;
    }
    method = *named;
    first = 3;
  }
  // No inspection output: the estimates alone.
  trellon::StillRunner runner(nullptr, method);
  int failures = 0;
  for (int i = first; i < argc; ++i) {
    trellon::StillRunResult result;
    if (!runner.Run(argv[i], &result)) {
      std::fprintf(stderr, "estimate_pictures: %s: %s\n", argv[i],
                   trellon::UnreadablePictureReason(argv[i]).c_str());
      ++failures;
      continue;
    }
    std::printf("%s,%d,%d,%s\n", argv[i], result.estimate.point.x, result.estimate.point.y,
                result.estimate.found ? "true" : "false");
  }
  return failures == 0 ? 0 : 1;
}
