/*
 * Turns a command line into a numbered run of rendered scenes on disk. RunScenesTool has the
 * arguments parsed, creates the output folder, then names, lays out, renders and writes one
 * picture at a time, stopping at the first failure and leaving earlier pictures in place. Each
 * layout is built anew from the seed and a number, so no picture depends on the one before it.
 */
#include "tools/scenes_tool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"
#include "tools/scene_walk.h"
#include "tools/scene_writer.h"

namespace trellon::scenes {

namespace {

constexpr int kMaxCount = 100000;
constexpr int kMinSide = 32;
constexpr int kMaxSide = 8192;
constexpr double kMaxBlurSigma = 64.0;
constexpr double kMaxWalkDegrees = 20.0;

// The defaults and limits are spelled out here by hand, so a change to ScenesOptions,
// kMaxBlurSigma or the walk's constants must be repeated in this text.
const char kUsage[] =
    "usage: trellon-scenes [--count N] [--width W] [--height H] [--seed S] [--prefix NAME]\n"
    "                      [--blur SIGMA] [--walk [--turn DEG] [--bob DEG]] OUTDIR\n"
    "Renders N synthetic walkway scenes (default 24, 640x480, seed 1, prefix \"scene\") into\n"
    "OUTDIR as NAME_001.bmp ... with NAME_001.txt beside each; the fifth line of the text file\n"
    "holds the vanishing point \"x y\". The same seed always gives the same pictures.\n"
    "--blur SIGMA blurs every scene by SIGMA pixels (0 to 64) instead of its own small blur.\n"
    "--walk makes the N pictures the frames of one walk: the camera of the seed's first scene\n"
    "moves forward 8 cm a frame, turning slowly (--turn, degrees either way over 120 frames,\n"
    "default 5) and bobbing with the steps (--bob, degrees either way over 14 frames, default\n"
    "0.8; 0 for a steadied camera).\n"
    "Exit status: 0 done, 1 bad arguments, 2 OUTDIR cannot be created or written.\n";

// Signs are refused up front because strtoull accepts a minus and wraps the number round to a huge
// one. `low` must not be negative, since the range is compared unsigned. On failure `value` is
// left alone.
bool ParseInteger(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  // errno reports overflow, and the end pointer catches trailing text such as the x in "12x".
  if (errno != 0 || *end != '\0' || parsed < (unsigned long long)low ||
      parsed > (unsigned long long)high) {
    return false;
  }
  *value = (long long)parsed;
  return true;
}

// Serves blur and degrees alike. Demanding a digit or a dot first keeps out signs and the words
// "nan" and "inf", which strtod would accept.
bool ParseSigma(const std::string& text, double* sigma) {
  if (text.empty() || !(std::isdigit((unsigned char)text[0]) || text[0] == '.')) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !(parsed >= 0.0 && parsed <= kMaxBlurSigma)) return false;
  *sigma = parsed;
  return true;
}

// Separate from ParseInteger because a seed may use all 64 bits, more than a long long can hold.
bool ParseSeed(const std::string& text, uint64_t* seed) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *seed = parsed;
  return true;
}

}  // namespace

// Reads once from left to right, so a repeated option keeps its last value and the first mistake
// ends the parse. Help returns at once, without needing OUTDIR or looking at what follows.
std::optional<ScenesOptions> ParseScenesArguments(const std::vector<std::string>& arguments,
                                                  std::string* error) {
  ScenesOptions options;
  bool have_folder = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      return options;
    }
    // Handled before the general case below, which would take the next argument as its value.
    if (argument == "--walk") {
      options.walk = true;
      continue;
    }
    if (argument.rfind("--", 0) == 0) {
      if (i + 1 >= arguments.size()) {
        *error = argument + " needs a value";
        return std::nullopt;
      }
      // The next argument is consumed whatever it looks like: "--prefix --walk" sets the prefix to
      // "--walk" and starts no walk.
      const std::string& value = arguments[++i];
      long long number = 0;
      if (argument == "--count") {
        if (!ParseInteger(value, 1, kMaxCount, &number)) {
          *error = "--count wants a whole number from 1 to " + std::to_string(kMaxCount) +
                   ", not \"" + value + "\"";
          return std::nullopt;
        }
        options.count = int(number);
      } else if (argument == "--width" || argument == "--height") {
        if (!ParseInteger(value, kMinSide, kMaxSide, &number)) {
          *error = argument + " wants a whole number of pixels from " + std::to_string(kMinSide) +
                   " to " + std::to_string(kMaxSide) + ", not \"" + value + "\"";
          return std::nullopt;
        }
        (argument == "--width" ? options.width : options.height) = int(number);
      } else if (argument == "--seed") {
        if (!ParseSeed(value, &options.seed)) {
          *error =
              "--seed wants a whole number from 0 to 18446744073709551615, not \"" + value + "\"";
          return std::nullopt;
        }
      } else if (argument == "--blur") {
        double sigma = 0.0;
        if (!ParseSigma(value, &sigma)) {
          *error = "--blur wants a number of pixels from 0 to 64, not \"" + value + "\"";
          return std::nullopt;
        }
        options.blur_sigma = sigma;
      } else if (argument == "--turn" || argument == "--bob") {
        double degrees = 0.0;
        // ParseSigma lets through values up to 64, so the tighter limit for degrees is applied
        // here.
        if (!ParseSigma(value, &degrees) || degrees > kMaxWalkDegrees) {
          *error = argument + " wants a number of degrees from 0 to 20, not \"" + value + "\"";
          return std::nullopt;
        }
        (argument == "--turn" ? options.turn_degrees : options.bob_degrees) = degrees;
      } else if (argument == "--prefix") {
        // The prefix is joined to OUTDIR, and a slash would point into another folder that the
        // tool does not create.
        if (value.empty() || value.find('/') != std::string::npos) {
          *error = "--prefix wants a file name without '/', not \"" + value + "\"";
          return std::nullopt;
        }
        options.prefix = value;
      } else {
        *error = "unknown option " + argument;
        return std::nullopt;
      }
    } else if (!have_folder) {
      options.folder = argument;
      have_folder = true;
    } else {
      *error = "only one OUTDIR may be given (\"" + options.folder + "\" and \"" + argument + "\")";
      return std::nullopt;
    }
  }
  // An OUTDIR given as an empty string counts as missing too.
  if (!have_folder || options.folder.empty()) {
    *error = "OUTDIR is missing";
    return std::nullopt;
  }
  return options;
}

// The width follows the count, not the number, so names within a run have equal length and sort in
// order: of 1000 pictures, the seventh ends in 0007. Stopping at nine digits keeps `limit` at
// 1000000000, which still fits an int.
std::string SceneName(const std::string& prefix, int number, int count) {
  int digits = 3;
  for (int limit = 1000; count >= limit && digits < 9; limit *= 10) ++digits;
  char index[16];
  std::snprintf(index, sizeof index, "%0*d", digits, number);
  return prefix + "_" + index;
}

int RunScenesTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<ScenesOptions> options = ParseScenesArguments(arguments, &error);
  if (!options) {
    err << "trellon-scenes: " << error << "\n" << kUsage;
    return kScenesUsage;
  }
  if (options->help) {
    out << kUsage;
    return kScenesOk;
  }
  std::error_code code;
  std::filesystem::create_directories(options->folder, code);
  // The second test covers a path that exists but is no folder, even if no error was reported; the
  // message then has no system reason to add.
  if (code || !std::filesystem::is_directory(options->folder)) {
    err << "trellon-scenes: cannot create the folder " << options->folder
        << (code ? ": " + code.message() : std::string()) << "\n";
    return kScenesCannotWrite;
  }
  for (int i = 0; i < options->count; ++i) {
    const std::string name = SceneName(options->prefix, i + 1, options->count);
    // Every walk frame starts again from scene 0 and is moved by its own number, so errors do not
    // build up from frame to frame.
    SceneLayout layout =
        options->walk
            ? WalkingFrame(RandomSceneLayout(options->seed, 0, options->width, options->height), i,
                           {options->turn_degrees, options->bob_degrees})
            : RandomSceneLayout(options->seed, i, options->width, options->height);
    // Tests whether a blur was given, not its value, so "--blur 0" does replace the drawn blur. It
    // comes after the choice above and so covers walks as well.
    if (options->blur_sigma) layout.blur_sigma = *options->blur_sigma;
    const std::string failure = WriteScene(options->folder, name, RenderScene(layout),
                                           layout.Describe(name), layout.VanishingPoint());
    if (!failure.empty()) {
      err << "trellon-scenes: " << failure << "\n";
      return kScenesCannotWrite;
    }
  }
  out << "wrote " << options->count << " scenes to " << options->folder << "\n";
  return kScenesOk;
}

}  // namespace trellon::scenes
