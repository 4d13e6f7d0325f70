// The Python module's one door into the C++ libraries: every call the bindings make into the
// estimator, the still-image run, the batch, the evaluation code and the line segment detector
// goes through these functions, so that a change on the C++ side touches this file and its .cc
// only. Nothing here knows about Python; the bindings convert arrays and raise exceptions.
#ifndef TRELLON_PYTHON_BRIDGE_H_
#define TRELLON_PYTHON_BRIDGE_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "estimation/method_options.h"
#include "evaluation/html_report.h"
#include "evaluation/labels.h"
#include "evaluation/picture_record.h"
#include "evaluation/predictions.h"
#include "io/picture_decoding.h"

namespace trellon {
class OutputFolderLock;
struct MethodRun;
}  // namespace trellon

namespace trellon::python {

// The estimate of one picture, as `trellon-cli estimate` prints it.
struct Estimate {
  int x = 0;
  int y = 0;
  float score = 0;
  bool found = false;  // false when no candidate scored (the point is then 0, 0)
  double ms = 0;       // the estimate alone, steady clock
  std::string method;  // the method that ran
  std::string source;  // the method whose point was kept; "" when nothing was found
  StageTimes stages;   // the method's stages (estimation/estimate_summary.h) and their times
  // Why there is no estimate, when the picture itself rules one out (too small for the texture
  // method); empty otherwise.
  std::string unusable;
};

// The estimate of a still or frame run.
Estimate EstimateOfRun(const MethodRun& run);

// One picture of a batch: the batch's own record, so every CSV field (the method included)
// travels unchanged between the batch, the report and Python.
using Record = trellon::PictureRecord;

// A picture file that cannot be read, or a picture too large or out of memory; `kind` tells
// which exception it becomes.
struct UnreadablePicture : std::runtime_error {
  enum Kind { kMissing, kFolder, kOther, kTooLarge, kOutOfMemory };
  UnreadablePicture(Kind kind, const std::string& message)
      : std::runtime_error(message), kind(kind) {}
  // Missing, a folder, or anything else, as the file system sees `path`.
  static Kind KindOf(const std::string& path);
  Kind kind;
};

// A long call abandoned because its caller asked to stop (Ctrl-C in the interpreter).
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};

// Asked now and then (at most every kStopPollMilliseconds) on the calling thread during a long
// call; true abandons the call with Interrupted.
using StopRequested = std::function<bool()>;
inline constexpr int kStopPollMilliseconds = 20;

// The estimator names an EstimatorCore takes, as the command line names them.
const std::vector<std::string>& Methods();
bool IsMethod(const std::string& name);

// The evidence behind an estimate, in the picture's pixels (x to the right, y down).
struct Evidence {
  bool any = false;
  bool edges = false;    // the edge method ran (edges, fused): the two below are filled in
  bool texture = false;  // the texture vote ran (texture, fused): the three below are filled in
  // Both in the picture's grid (the edge vote's frame, one pixel right and below, moved back).
  std::vector<cv::Point> longLinePixels;    // the pixels of the kept long edge components
  std::vector<std::array<float, 4>> lines;  // x0, y0, x1, y1 of each extended long line
  cv::Mat textureScores;                    // CV_32F rows x columns of candidates, above chance
  std::vector<float> gridX, gridY;          // the picture position of each column and row
};

// One pipeline with its images, and the inspection output when asked for.
class EstimatorCore {
 public:
  // `method`: one of Methods(). `inspectFolder` empty: no inspection output. Otherwise every
  // inspection bitmap goes there, as `trellon-cli estimate --inspect` writes them, each call's on
  // disk when it returns, and the console lines wait for TakeMessages. `threads`: the threads one
  // estimate may use (0: automatic, the machine's cores up to four); the points are the same at
  // any setting.
  // Pictures of more than `maxPixels` pixels are refused (kTooLarge), files before they are
  // decoded where the header tells. `options`: the methods' settings, valid.
  EstimatorCore(const std::string& method, const std::string& inspectFolder, int threads = 0,
                int64_t maxPixels = kDefaultMaxPixels,
                const MethodOptions& options = MethodOptions());
  ~EstimatorCore();
  EstimatorCore(const EstimatorCore&) = delete;
  EstimatorCore& operator=(const EstimatorCore&) = delete;

  // Running out of memory (the detector's errors included) throws UnreadablePicture
  // (kOutOfMemory), as a picture above the limit throws it (kTooLarge), instead of ending the
  // process. `bgr`: 8-bit, 3 channels, at least 1 x 1; only read, unless inspecting (then copied).
  // `stopRequested`, asked now and then on this thread while the edge vote runs, throws
  // Interrupted out of the estimate when it returns true (Ctrl-C).
  Estimate Run(const cv::Mat& bgr, const StopRequested& stopRequested = {});
  // Reads the file as the command line does; throws UnreadablePicture with its message.
  Estimate RunFile(const std::string& path, const StopRequested& stopRequested = {});
  // A picture of a batch folder, scored against its ground truth; nullopt when it cannot be read
  // (with *reason set to the command line's reason).
  // `labels` null: the .txt beside the picture. `timings`: the record keeps the estimate's stages.
  std::optional<Record> RunInFolder(const std::string& folder, const std::string& name,
                                    std::string* reason, const LabelMap* labels = nullptr,
                                    bool timings = false);

  // What the latest Run or RunFile saw; `any` false before the first and after Forget.
  Evidence LastEvidence() const;
  void Forget();
  // The console lines of the calls since the last take (the pipeline's "Num Line Seg: N", a
  // bitmap that could not be written), each ending in a line end; empty without inspection.
  std::string TakeMessages();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Why inspection bitmaps cannot go into `folder` (made when missing); empty when they can.
std::string InspectionFolderProblem(const std::string& folder);

// The command line's conversion of what a decoder returns: gray and 4-channel become BGR.
cv::Mat AsBgr(const cv::Mat& image);
// The same for a picture in RGB order (PIL, scikit-image): RGB and RGBA become BGR.
cv::Mat RgbAsBgr(const cv::Mat& image);

std::optional<std::pair<int, int>> ReadGroundTruthPoint(const std::string& txtPath);

// The batch's picture files of `folder` in the dialog's order (sub-folders left out). Throws
// std::runtime_error when the folder cannot be listed.
std::vector<std::string> PictureFiles(const std::string& folder);
// The same for other patterns ("*.png,*.jpg"); std::invalid_argument for patterns that are not.
// *hint says what the folder holds instead when none matches (see NoPictureHint).
std::vector<std::string> PictureFiles(const std::string& folder, const std::string& patterns,
                                      std::string* hint);

// The labels a batch of `names` in `folder` scores against: from `labelsFile` ("": the .txt
// beside each picture), its columns `columns` ("": recognised). std::invalid_argument with the
// file and line for a refused labels file.
BatchLabels FolderLabels(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& labelsFile, const std::string& columns);

// Scores predictions against labels (evaluation/predictions.h); `columns` as above.
// std::invalid_argument naming the record or the line for what is refused.
ScoreResult ScorePredictions(const Table& predictions, ScoreRequest request,
                             const std::string& columns);

// One input of EstimateMany: a BGR picture, or a file when `path` is not empty.
struct ManyInput {
  cv::Mat bgr;
  std::string path;
};
struct ManyResult {
  std::optional<Estimate> estimate;
  // A file that could not be read, or a picture too large or out of memory.
  std::optional<UnreadablePicture> unreadable;
  std::string error;  // any other error's message
};
// Estimates the inputs on one worker per core (each taking the next input, results in input
// order), OpenCV's own pool kept to one thread meanwhile. `onDone(done)` after each input, from
// the worker that did it; `stop` set ends the run early (inputs not taken have no result).
std::vector<ManyResult> EstimateMany(const std::vector<EstimatorCore*>& cores,
                                     const std::vector<ManyInput>& inputs,
                                     const std::function<void(size_t)>& onDone,
                                     const std::atomic<bool>* stop);

struct BatchOutcome {
  std::vector<std::optional<Record>> records;  // one per picture, in list order
  std::vector<std::string> messages;           // one line per picture that could not be read
};
// `trellon-cli batch` without its files: `jobs` workers, `onDone(done)` after each picture, from
// the worker that did it.
// `stop` set ends the batch early (see BatchSettings::stop). Throws std::invalid_argument for
// settings no batch runs with.
// `labels` null: the .txt beside each picture. `timings`: the records keep their estimates' stages
// (BatchSettings::timings).
BatchOutcome RunBatch(const std::string& folder, const std::vector<std::string>& names, int jobs,
                      const std::string& method, const std::function<void(size_t)>& onDone,
                      const std::atomic<bool>* stop, const LabelMap* labels = nullptr,
                      int64_t maxPixels = kDefaultMaxPixels,
                      const MethodOptions& options = MethodOptions(), bool timings = false);
int DefaultJobs();
// The allocator settings trellon-cli starts with: picture-sized blocks stay in the heap instead
// of being mapped and faulted in again for every picture (about a tenth of each estimate).
void KeepPictureBuffersInTheHeap();
// OpenCV's decoders' own lines kept off standard error, as trellon-cli keeps them: the module
// names each picture it cannot read itself.
void KeepDecoderMessagesOffStandardError();

// OpenCV's own thread pool, for hosts that run pictures in parallel themselves.
void SetOpenCvThreads(int threads);

// The batch's progress line ("12/24 pictures, 3.4/s, 4 s left") on standard error, shown only
// when it is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(int total);
  ~ProgressLine();
  void Step(int pictures);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The files of a report; an empty path is a file not written (the curve then goes into the output
// folder, as with `trellon-cli batch`).
struct ReportFiles {
  std::string outputFolder;  // empty: the program's output folder
  std::string csv, json, plot, plotNormalised;
};

struct ReportOutcome {
  bool written = true;                // false when a file could not be written (named in messages)
  std::string meanLine;               // the batch's last line of standard output
  std::string normalisedLine;         // the normalised error's line; empty when nothing scored
  std::vector<std::string> messages;  // what `trellon-cli batch` names on standard error
};
// The batch's HTML page, written when `htmlPath` is not empty.
struct HtmlRequest {
  std::string htmlPath;
  std::string pictureFolder;  // where the records' pictures are read from (empty: working folder)
  int thumbnailWidth = 0;     // 0: the page's default
};
// Writes what `trellon-cli batch` leaves behind from records in list order: the CSV and JSON when
// asked for, "VP_Distance.txt" and the curves; and the HTML page when `page` asks for it.
ReportOutcome WriteReport(const std::vector<Record>& records, const ReportFiles& files,
                          const HtmlRequest& page = {});

// A report's output folder (empty: the program's) held by this run while the object lives, so
// that no other batch writes into it meanwhile (io/output_folder_lock.h). The constructor throws
// FolderInUse, naming the run that holds it, when another does.
struct FolderInUse : std::runtime_error {
  using std::runtime_error::runtime_error;
};
class HeldOutputFolder {
 public:
  HeldOutputFolder(const std::string& folder, const std::string& holder);
  ~HeldOutputFolder();
  HeldOutputFolder(const HeldOutputFolder&) = delete;
  HeldOutputFolder& operator=(const HeldOutputFolder&) = delete;
  // Gives the folder back before the end of the object's life.
  void Release();

 private:
  std::unique_ptr<OutputFolderLock> lock_;
};

// One frame of `trellon-cli video`: its number in the file (from 0, dropped frames counted) and its
// estimate in the frame resized to a width of 640; with smoothing, the smoothed point, and `raw`
// the frame's own.
struct FrameEstimate {
  int64_t frame = 0;
  Estimate estimate;
  std::pair<int, int> raw;
  // The point in the source frame's pixels (pixel centres kept in place through the resize).
  double sourceX = 0, sourceY = 0;
};

// The frames of a video file through the shared frame run, as `trellon-cli video` runs them.
class VideoFrames {
 public:
  // Throws UnreadablePicture with the command line's message when the file does not open. A
  // frame of more than `maxPixels` pixels ends the video, named in EndMessages. `smoothFrames`:
  // the points' running median over that many frames, as `video --smooth`; 0 for none.
  VideoFrames(const std::string& path, const std::string& method,
              int64_t maxPixels = kDefaultMaxPixels, int smoothFrames = 0,
              const MethodOptions& options = MethodOptions());
  ~VideoFrames();
  VideoFrames(const VideoFrames&) = delete;
  VideoFrames& operator=(const VideoFrames&) = delete;

  // The next frame's estimate; false at the end. After the end, EndMessages says what the command
  // line says then (a damaged or refused frame, dropped frames, a truncated file) and FramesDone
  // how many came.
  bool Next(FrameEstimate* estimate);
  const std::vector<std::string>& EndMessages() const;
  int FramesDone() const;
  // The frame count the container announces; 0 when it says none.
  long AnnouncedFrames() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Frames handed over one at a time (a camera's, or arrays decoded elsewhere) through the same
// frame run as a video file's.
class FrameStream {
 public:
  FrameStream(const std::string& method, int smoothFrames,
              const MethodOptions& options = MethodOptions());
  ~FrameStream();
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  // False, with *refused saying why, for a frame the frame run refuses.
  bool Next(const cv::Mat& frame, FrameEstimate* estimate, std::string* refused);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The smoothing windows `video --smooth` accepts: 1 to this many frames.
int MaxSmoothFrames();

// A file name as the command line's messages show it: control characters and bytes that are not
// UTF-8 escaped ("caf\\xe9.bmp"), so it is one line of text.
std::string ShownName(const std::string& name);

// The score as the command line writes it: the fewest digits that read back as the same value.
std::string FormatScore(float score);

// The cumulative error curve: fraction[d] for d = 0 .. 100.
std::vector<double> AccuracyCurve(const std::vector<float>& distances);

struct SegmentSettings {
  double scale, sigmaScale, quant, angleTolerance, nfaThreshold, densityThreshold;
};
// Runs the line segment detector on a row-major, contiguous `width` x `height` image. A detector
// error throws std::runtime_error with the detector's message; `stopRequested` saying yes throws
// Interrupted.
std::vector<std::array<double, 7>> DetectSegments(const double* image, int width, int height,
                                                  const SegmentSettings& settings,
                                                  const StopRequested& stopRequested);

}  // namespace trellon::python

#endif  // TRELLON_PYTHON_BRIDGE_H_
