// The command line's grammar, whatever the command: where options may stand, how a usage error
// names what is wrong, and the help and version that go to standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cli/test_support.h"

namespace trellon::cli {
namespace {

using testing::Lines;
using testing::RunInProcess;
using testing::TempFolder;
using testing::WriteFile;

// Runs real commands through RunInProcess and judges the grammar by what they do. The `report`
// call puts both options after its CSV file, one written with "=" and one as two words. The
// `estimate` calls then put option-like words after "--", once with a picture before the dashes
// and once with every picture behind them.
TEST(CommandLineTest, OptionsStandAnywhereInEitherFormUntilTwoDashes) {
  const std::string kPicture = testing::DemoScene(1);
  TempFolder folder;
  const std::string csv = folder / "run.csv";
  // The one record is off by 1 in x (269 against 268) and 5 in y (139 against 134), so its
  // distance is the square root of 26, about 5.099. That is the "5.10" expected on standard output
  // below.
  WriteFile(csv,
            "name,width,height,x,y,score,found,gt_x,gt_y,distance,ms\n"
            "a.bmp,640,480,269,139,7.5,true,268,134,5.0990195,31.52\n");
  const auto report =
      RunInProcess({"report", csv, "--output=" + (folder / "out"), "--plot", folder / "curve.png"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "5.10\n");
  // Each file proves that its option's value arrived whole: the folder from the "=" form, the plot
  // from the two-word form.
  EXPECT_TRUE(std::filesystem::exists(folder / "out/VP_Distance.txt")) << report.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "curve.png")) << report.err;

  // After "--" everything is a picture, even after a first picture (where CLI11 would hand the
  // rest to the program) and even "--help".
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"estimate", kPicture, "--", "--json", "--help", "-"},
        std::vector<std::string>{"estimate", "--", kPicture, "--json", "--help", "-"}}) {
    // RunCli cuts the list at the first "--", lets CLI11 parse what stands before it and passes
    // the rest to AddArguments. Both lists must therefore end as the same four pictures, of which
    // only the first can be read.
    const auto estimate = RunInProcess(args);
    EXPECT_EQ(estimate.status, 1);
    ASSERT_EQ(Lines(estimate.out).size(), 1u) << estimate.out;  // plain text, not JSON
    EXPECT_NE(estimate.out.find(kPicture), std::string::npos) << estimate.out;
    for (const char* picture : {"--json", "--help", "-"}) {
      // The colon closes the name. Without it the search for "-" would also be satisfied by the
      // message about "--json" or "--help".
      EXPECT_NE(estimate.err.find("cannot read picture " + std::string(picture) + ":"),
                std::string::npos)
          << estimate.err;
    }
  }
}

// Each case is a whole command line with the first error line it must give, word for word, and the
// start of the usage line after it. The cases cover mistakes CLI11 finds, those
// RepeatedOrValuedOption finds after a successful parse, those a command finds in its own values,
// and words that name no command. A new usage error needs only a new row.
TEST(CommandLineTest, AUsageErrorNamesWhatIsWrongThenTheUsage) {
  const std::string kPicture = testing::DemoScene(1);
  const struct {
    std::vector<std::string> args;
    std::string reason;
    std::string usage;  // the start of the usage that follows
  } kCases[] = {
      {{"estimate", "--nope", kPicture},
       "trellon-cli estimate: unknown option --nope",
       "usage: trellon-cli estimate ["},
      {{"estimate", kPicture, "--nope=3"},
       "trellon-cli estimate: unknown option --nope",
       "usage: trellon-cli estimate ["},
      {{"estimate", "-x", kPicture},
       "trellon-cli estimate: unknown option -x",
       "usage: trellon-cli estimate ["},
      {{"estimate", "--csv=yes", kPicture},
       "trellon-cli estimate: option --csv takes no value",
       "usage: trellon-cli estimate ["},
      {{"estimate", "--csv", kPicture, "--csv"},
       "trellon-cli estimate: option --csv given twice",
       "usage: trellon-cli estimate ["},
      {{"estimate", "--json", "--csv", kPicture},
       "trellon-cli estimate: --csv and --json exclude each other",
       "usage: trellon-cli estimate ["},
      {{"estimate", "--csv"},
       "trellon-cli estimate: no picture given",
       "usage: trellon-cli estimate ["},
      {{"estimate", "--threads", "0", kPicture},
       "trellon-cli estimate: --threads needs a whole number from 1 to 64",
       "usage: trellon-cli estimate ["},
      {{"video", "--threads", "many", "clip.avi"},
       "trellon-cli video: --threads needs a whole number from 1 to 64",
       "usage: trellon-cli video ["},
      {{"batch", "folder", "--jobs"},
       "trellon-cli batch: option --jobs needs a value",
       "usage: trellon-cli batch ["},
      {{"batch", "--jobs", "1", "--jobs=2", "folder"},
       "trellon-cli batch: option --jobs given twice",
       "usage: trellon-cli batch ["},
      {{"batch", "--jobs", "two", "folder"},
       "trellon-cli batch: --jobs needs a whole number of at least 1",
       "usage: trellon-cli batch ["},
      {{"batch", "--shard", "1/1", "folder"},
       "trellon-cli batch: --shard needs K/N with 0 <= K < N",
       "usage: trellon-cli batch ["},
      {{"batch", "--output", "", "folder"},
       "trellon-cli batch: --output needs a non-empty value",
       "usage: trellon-cli batch ["},
      {{"batch", "a", "b"},
       "trellon-cli batch: more than one folder given",
       "usage: trellon-cli batch ["},
      {{"batch", "--timings", "folder"},
       "trellon-cli batch: --timings needs --csv or --json, the records it adds to",
       "usage: trellon-cli batch ["},
      {{"report", "--plot"},
       "trellon-cli report: option --plot needs a value",
       "usage: trellon-cli report ["},
      {{"report"}, "trellon-cli report: no CSV file given", "usage: trellon-cli report ["},
      {{"video", "--out", "", "clip.avi"},
       "trellon-cli video: --out needs a file",
       "usage: trellon-cli video ["},
      {{"video", "a.avi", "b.avi"},
       "trellon-cli video: give one video file",
       "usage: trellon-cli video ["},
      {{"video", "--version"},
       "trellon-cli video: unknown option --version",
       "usage: trellon-cli video ["},
      {{"help", "frobnicate"},
       "trellon-cli help: unknown command frobnicate",
       "usage: trellon-cli help ["},
      {{"frobnicate"}, "trellon-cli: unknown command frobnicate", "usage:"},
      {{"--bogus", "estimate"}, "trellon-cli: unknown command --bogus", "usage:"},
  };
  for (const auto& c : kCases) {
    // The arguments joined by spaces, added to each failure message because all the cases share
    // these checks.
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    const auto result = RunInProcess(c.args);
    EXPECT_EQ(result.status, 1) << shown;
    // A usage error must leave standard output empty, since a script may be reading results from
    // it.
    EXPECT_EQ(result.out, "") << shown;
    const std::vector<std::string> lines = Lines(result.err);
    // An ASSERT, because the checks below index the first two lines. When it fails it ends the
    // whole test, so the cases after it do not run.
    ASSERT_GE(lines.size(), 2u) << shown << "\n" << result.err;
    EXPECT_EQ(lines[0], c.reason) << shown;
    // rfind with position 0 can match only at the start of the line, so this asks whether the line
    // begins with the expected usage.
    EXPECT_EQ(lines[1].rfind(c.usage, 0), 0u) << shown << "\n" << result.err;
  }
}

// The options each command has, as the README describes them.
const std::map<std::string, std::vector<std::string>> kOptions = {
    {"estimate", {"--csv", "--json", "--timings", "--threads N", "--inspect DIR"}},
    {"batch",
     {"--output DIR", "--csv FILE", "--json FILE", "--timings", "--plot FILE.png", "--jobs N",
      "--shard K/N", "--inspect DIR", "--labels FILE"}},
    {"report", {"--output DIR", "--plot FILE.png"}},
    {"score", {"--labels FILE", "--pictures DIR", "--name NAME", "--csv FILE", "--html FILE"}},
    {"compare", {"--labels FILE"}},
    {"video", {"--out FILE.avi", "--threads N", "--inspect DIR"}},
    {"help", {}},
};

// Holds the help of each command in kOptions to its list of options, and the three ways of asking
// for it to one text. An option renamed or given another value name must be changed in kOptions
// too.
TEST(CommandLineTest, EachCommandsHelpHasALineOnEveryOption) {
  for (const auto& [command, options] : kOptions) {
    const auto help = RunInProcess({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.err, "") << command;
    EXPECT_EQ(help.out.rfind("usage: trellon-cli " + command + " ", 0), 0u) << help.out;
    const std::vector<std::string> helpLines = Lines(help.out);
    for (const std::string& option : options) {
      // "  --jobs N          estimate on N workers ...": the option, its value and a description.
      bool described = false;
      for (const std::string& line : helpLines) {
        const std::string start = "  " + option + " ";
        // Something other than a space must follow the option on the same line. An option without
        // a description fails, and so does one whose description starts on the next line.
        described = described || (line.rfind(start, 0) == 0 &&
                                  line.find_first_not_of(' ', start.size()) != std::string::npos);
      }
      EXPECT_TRUE(described) << command << " " << option << "\n" << help.out;
    }
    // The two flags end in RunCli's handler for CallForHelp, while `help COMMAND` runs
    // HelpCommand, which asks the named command for its help. These checks keep the two paths
    // alike.
    EXPECT_EQ(RunInProcess({command, "-h"}).out, help.out) << command;
    EXPECT_EQ(RunInProcess({"help", command}).out, help.out) << command;
  }
}

// Checks the program's own help by its three routes, then compares it with what an empty command
// line prints.
TEST(CommandLineTest, TheProgramsHelpListsEveryCommandOnStandardOutput) {
  const auto help = RunInProcess({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const auto& entry : kOptions) {
    // The newline and the two spaces tie the match to the start of a usage line, so a command
    // mentioned only in the description does not count.
    EXPECT_NE(help.out.find("\n  trellon-cli " + entry.first + " "), std::string::npos)
        << entry.first << "\n"
        << help.out;
  }
  EXPECT_EQ(RunInProcess({"-h"}).out, help.out);
  // Without an argument HelpCommand calls the formatter directly, as program.help() would describe
  // the chosen command, `help` itself. The text must still equal that of --help.
  EXPECT_EQ(RunInProcess({"help"}).out, help.out);
  // A usage error shows the same usage lines, on standard error.
  const auto mistake = RunInProcess({});
  EXPECT_EQ(mistake.status, 1);
  EXPECT_EQ(mistake.out, "");
  // With no arguments there is no word to call unknown, so the error output is the usage alone and
  // must be the very beginning of the help.
  EXPECT_EQ(help.out.rfind(mistake.err, 0), 0u) << mistake.err;
}

// The README's synopsis is the program's own usage lines, so the manual cannot fall behind the
// options the commands take.
TEST(CommandLineTest, TheReadmesSynopsisIsTheProgramsUsage) {
  // Collects the usage lines as the README writes them: the "usage:" heading is skipped and the
  // two-space indent cut off, while any deeper indent of a continued line stays. The first line
  // without the indent ends the usage, which keeps the indented option lines further down out of
  // it.
  std::string usage;
  for (const std::string& line : Lines(RunInProcess({"--help"}).out)) {
    if (line == "usage:") continue;
    if (line.rfind("  ", 0) != 0) break;
    usage += line.substr(2) + "\n";
  }
  std::ifstream readme(TRELLON_README_PATH);
  ASSERT_TRUE(readme) << TRELLON_README_PATH;
  const std::string text((std::istreambuf_iterator<char>(readme)),
                         std::istreambuf_iterator<char>());
  // Finds the code block by its opening fence and its first command, so other code blocks in the
  // README do not matter.
  const std::size_t start = text.find("```\ntrellon-cli estimate ");
  ASSERT_NE(start, std::string::npos) << "no synopsis in the README";
  // The search starts 4 characters on, past the three backticks and the newline; from `start`
  // itself it would find the opening fence again.
  const std::size_t end = text.find("```", start + 4);
  // With the fences at 100 and 500 this takes 396 characters from 104. The newline before the
  // closing fence is included, matching the one that ends `usage`.
  EXPECT_EQ(text.substr(start + 4, end - start - 4), usage);
}

// The flag belongs to the program and not to its commands, which is why `video --version` is a
// usage error in the cases above. RunCli adds the final newline to CLI11's text.
TEST(CommandLineTest, VersionIsTheProjectsOnStandardOutput) {
  const auto version = RunInProcess({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("trellon-cli ") + TRELLON_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace trellon::cli
