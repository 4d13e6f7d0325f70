/*
 * Checks the command-line functions one at a time, mostly through tables whose rows pair an
 * argument list with the expected result. The parser's rows also state what is left in the result
 * after a failure, the stripping rows compare the whole remaining list in order, and the help rows
 * compare against the text ProgramUsage returns, so rewording the usage breaks only the two
 * phrases looked up in it.
 */
#include "app/program_arguments.h"

#include <gtest/gtest.h>

namespace trellon {
namespace {

TEST(ProgramArgumentsTest, MethodAndFolderAreChosenAndBadArgumentsAreNamed) {
  const struct {
    std::vector<std::string> arguments;
    bool ok;
    EstimationMethod method;
    const char* folder;
    const char* error;
  } kCases[] = {
      {{}, true, EstimationMethod::kEdges, "", ""},
      {{"--method", "texture"}, true, EstimationMethod::kTexture, "", ""},
      {{"--method=fused", "pictures"}, true, EstimationMethod::kFused, "pictures", ""},
      {{"/data/walk", "--method", "texture"}, true, EstimationMethod::kTexture, "/data/walk", ""},
      {{"--", "-odd"}, true, kDefaultMethod, "-odd", ""},
      {{"--method", "hough"}, false, kDefaultMethod, "", "unknown method \"hough\""},
      {{"--method"}, false, kDefaultMethod, "", "needs a method name"},
      {{"--smooth"}, false, kDefaultMethod, "", "unknown argument \"--smooth\""},
      {{"a", "b"}, false, kDefaultMethod, "a", "one folder only: \"a\" and \"b\""},
  };
  for (const auto& c : kCases) {
    // Fresh for each row, because the parser adds to what it is given: a folder left from an
    // earlier row would make the next one fail with "one folder only".
    ProgramArguments parsed;
    std::string error;
    EXPECT_EQ(ParseProgramArguments(c.arguments, &parsed, &error), c.ok) << error;
    // Holds for the failing rows too: "hough" is refused before the method is written, so the
    // default remains.
    EXPECT_EQ(parsed.method, c.method);
    EXPECT_EQ(parsed.folder, c.folder);
    // Rows give only a part of the message; the one for "hough", for example, really begins with
    // "--method: ".
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// What the toolkit takes for itself is passed over; everything else, also after "--", is the
// program's.
TEST(ProgramArgumentsTest, TheToolkitsOwnOptionsArePassedOver) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> own;
  } kCases[] = {
      {{"-platform", "offscreen", "pictures"}, {"pictures"}},
      {{"--platform", "xcb", "-display", ":1", "--method", "fused"}, {"--method", "fused"}},
      {{"-style=fusion", "-reverse", "-stylesheet", "a.qss", "pictures"}, {"pictures"}},
      {{"-platform"}, {"-platform"}},  // no value: the toolkit leaves it, the program refuses it
      {{"--", "-odd", "--method", "bogus"}, {"--", "-odd", "--method", "bogus"}},
      {{"-platformx", "--methods"}, {"-platformx", "--methods"}},
  };
  for (const auto& c : kCases) {
    // The failure text reads the first argument, so a row here must not have an empty argument
    // list.
    EXPECT_EQ(WithoutToolkitOptions(c.arguments), c.own) << c.arguments.front();
  }
}

TEST(ProgramArgumentsTest, HelpAndVersionAreAnsweredWhereverTheyStand) {
  const std::string usage = ProgramUsage();
  EXPECT_NE(usage.find("edges (default)"), std::string::npos) << usage;
  EXPECT_NE(usage.find("[--method NAME] [FOLDER]"), std::string::npos) << usage;
  // In the last list "bad" is no method, yet the usage comes back, since this scan never looks at
  // method names.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--method", "bad", "--help"}}) {
    EXPECT_EQ(InformationAskedFor(arguments).value_or(""), usage) << arguments.back();
  }
  EXPECT_EQ(InformationAskedFor({"pictures", "--version"}).value_or(""),
            std::string("trellon ") + TRELLON_VERSION + "\n");
  EXPECT_FALSE(InformationAskedFor({"--method", "edges", "pictures"}));
  EXPECT_FALSE(InformationAskedFor({"--", "--help"})) << "a folder named --help";
}

}  // namespace
}  // namespace trellon
