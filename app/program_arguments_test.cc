#include "app/program_arguments.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(ProgramArgumentsTest, MethodIsChosenByNameAndBadArgumentsAreNamed) {
  const struct {
    std::vector<std::string> arguments;
    bool ok;
    EstimationMethod method;
    const char* error;
  } kCases[] = {
      {{}, true, EstimationMethod::kEdges, ""},
      {{"--method", "texture"}, true, EstimationMethod::kTexture, ""},
      {{"--method=fused"}, true, EstimationMethod::kFused, ""},
      {{"--method", "hough"}, false, kDefaultMethod, "unknown method \"hough\""},
      {{"--method"}, false, kDefaultMethod, "needs a method name"},
      {{"picture.bmp"}, false, kDefaultMethod, "unknown argument \"picture.bmp\""},
  };
  for (const auto& c : kCases) {
    ProgramArguments parsed;
    std::string error;
    EXPECT_EQ(ParseProgramArguments(c.arguments, &parsed, &error), c.ok) << error;
    EXPECT_EQ(parsed.method, c.method);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  ProgramArguments help;
  std::string error;
  ASSERT_TRUE(ParseProgramArguments({"--help"}, &help, &error));
  EXPECT_TRUE(help.help);
  EXPECT_NE(ProgramUsage().find("edges (default)"), std::string::npos) << ProgramUsage();
}

}  // namespace
}  // namespace trellon
