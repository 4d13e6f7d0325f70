#include "io/video_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <new>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio/registry.hpp>
#include <system_error>

#include "io/out_of_memory.h"
#include "io/picture_header.h"

namespace trellon {

namespace {

// The tags that FFmpeg reads with its Motion-JPEG decoder, in lower case. "mjpe" is what OpenCV
// reports for a stream without a tag (a raw Motion-JPEG stream, for one): the first four letters
// of the codec's name.
constexpr const char* kMotionJpegTags[] = {
    "mjpg", "mjpe", "jpeg", "avrn", "avdj", "ljpg", "jpgl", "dmb1",
    "mjpa", "ijpg", "acdv", "qivg", "slmj", "cjpg", "mmjp", "jr24",
};

// The capture's raw mode: grab/retrieve hand over each packet's bytes as a 1 x N 8-bit matrix.
constexpr double kRawPackets = -1;

std::string FourccText(int fourcc) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    text[i] = static_cast<char>(std::tolower(
        static_cast<unsigned char>((static_cast<uint32_t>(fourcc) >> (8 * i)) & 0xFF)));
  }
  return text;
}

int FourccOf(const cv::VideoCapture& capture) {
  const double value = capture.get(cv::CAP_PROP_FOURCC);
  // Four bytes; anything else is no code at all.
  if (!(value >= 0 && value <= 4294967295.0)) return 0;
  return static_cast<int>(static_cast<uint32_t>(value));
}

std::string SizeText(const cv::Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool StartsLikeJpeg(const cv::Mat& packet) {
  const uchar* bytes = packet.ptr<uchar>();
  return packet.isContinuous() && packet.total() * packet.elemSize() >= 3 && bytes[0] == 0xFF &&
         bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A whole JPEG picture ends in its end-of-image marker. The JPEG reader decodes a cut one too
// (the rest gray), which would pass for a frame; writers may pad a packet after the marker, so it
// is looked for among the last bytes.
constexpr size_t kPaddingAfterEnd = 32;
bool EndsLikeJpeg(const cv::Mat& packet) {
  const size_t size = packet.total() * packet.elemSize();
  const uchar* bytes = packet.ptr<uchar>();
  for (size_t i = size < kPaddingAfterEnd + 2 ? 0 : size - kPaddingAfterEnd - 2; i + 1 < size;
       ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  }
  return false;
}

}  // namespace

bool IsMotionJpegFourcc(int fourcc) {
  const std::string text = FourccText(fourcc);
  return std::any_of(std::begin(kMotionJpegTags), std::end(kMotionJpegTags),
                     [&](const char* tag) { return text == tag; });
}

bool VideoFileSource::Open(const std::string& path) {
  Release();
  ended_ = false;
  stopReason_.clear();
  framesRead_ = 0;
  frameNumber_ = -1;
  droppedFrames_ = 0;
  // A named pipe (or any other non-regular file) would block the open until something writes to
  // it, and a device might never end: such a path is a video that does not open.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    stopReason_ = "it is not a regular file";
    return false;
  }
  // FFmpeg reads AVI and WMV; asking every backend in turn would have the image-sequence reader
  // complain about any file that is not a video.
  const int backend =
      cv::videoio_registry::hasBackend(cv::CAP_FFMPEG) ? cv::CAP_FFMPEG : cv::CAP_ANY;
  try {
    if (!capture_.open(path, backend)) {
      capture_.release();
      return false;
    }
    decodesPackets_ = IsMotionJpegFourcc(FourccOf(capture_));
    declaredSize_ = cv::Size(static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_WIDTH)),
                             static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT)));
    // A stream without a count reports a negative one.
    announcedFrames_ = std::max(0.0, capture_.get(cv::CAP_PROP_FRAME_COUNT));
    fps_ = std::max(0.0, capture_.get(cv::CAP_PROP_FPS));
    if (decodesPackets_ && (!capture_.set(cv::CAP_PROP_FORMAT, kRawPackets) ||
                            capture_.get(cv::CAP_PROP_FORMAT) != kRawPackets)) {
      capture_.release();
      stopReason_ = "its Motion-JPEG frames cannot be read undecoded";
      return false;
    }
    if (decodesPackets_ && chunks_.Open(path)) {
      capture_.release();
      readsChunks_ = true;
    }
  } catch (const cv::Exception&) {
    capture_.release();
    return false;
  }
  return true;
}

void VideoFileSource::Release() {
  capture_.release();
  chunks_ = AviChunks();
  readsChunks_ = false;
  decodesPackets_ = false;
  declaredSize_ = cv::Size();
  announcedFrames_ = 0;
  fps_ = 0;
}

bool VideoFileSource::Read(cv::Mat* frame) {
  frame->release();
  if (!IsOpened()) return false;
  if (decodesPackets_) return ReadPacketFrame(frame);
  const int64_t number = frameNumber_ + 1;
  const std::string name = "frame " + std::to_string(number);
  try {
    if (!capture_.read(*frame) || frame->empty()) return Stop("");
  } catch (const cv::Exception& error) {
    frame->release();
    return Stop(name +
                (IsOutOfMemory(error) ? ": out of memory decoding it" : " could not be decoded"));
  } catch (const std::bad_alloc&) {
    frame->release();
    return Stop(name + ": out of memory decoding it");
  }
  if (MorePixelsThan(frame->cols, frame->rows, maxPixels_)) {
    const cv::Size size = frame->size();
    frame->release();
    return Stop(name + " is " + TooLargeReason(size.width, size.height, maxPixels_));
  }
  frameNumber_ = number;
  ++framesRead_;
  return true;
}

bool VideoFileSource::ReadPacketFrame(cv::Mat* frame) {
  cv::Mat packet;
  int64_t number = frameNumber_ + 1;
  if (readsChunks_) {
    const AviChunks::Next next = chunks_.Read(&packet);
    number = chunks_.Number();
    droppedFrames_ = chunks_.Dropped();
    const std::string name = "frame " + std::to_string(number);
    switch (next) {
      case AviChunks::Next::kPacket:
        break;
      case AviChunks::Next::kEnd:
        return Stop("");
      case AviChunks::Next::kCut:
        return Stop(name + " is cut short by the end of the file");
      case AviChunks::Next::kTooLarge:
        return Stop(name + " is larger than any picture it could hold");
    }
  } else {
    try {
      if (!capture_.grab() || !capture_.retrieve(packet) || packet.empty()) return Stop("");
    } catch (const cv::Exception&) {
      return Stop("frame " + std::to_string(number) + " does not decode as a JPEG picture");
    }
  }
  return DecodePacket(packet, number, frame);
}

bool VideoFileSource::DecodePacket(const cv::Mat& packet, int64_t number, cv::Mat* frame) {
  const std::string name = "frame " + std::to_string(number);
  // Only the JPEG reader may see a packet: the decoders are chosen by content, and some of the
  // others end the whole program on damaged input.
  if (!StartsLikeJpeg(packet)) return Stop(name + " does not decode as a JPEG picture");
  if (!EndsLikeJpeg(packet)) return Stop(name + " is not a whole JPEG picture: it has no end");
  // Its own header says how large it is before the decoder allocates it.
  const trellon::DeclaredSize declared = ReadDeclaredSize(packet.ptr<uchar>(), packet.total());
  if (MorePixelsThan(declared.width, declared.height, maxPixels_)) {
    return Stop(name + " is " + TooLargeReason(declared.width, declared.height, maxPixels_));
  }
  try {
    // EXIF orientation is a still photo's; a video frame is shown as stored.
    *frame = cv::imdecode(packet, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception& error) {
    frame->release();
    if (IsOutOfMemory(error)) return Stop(name + ": out of memory decoding it");
  } catch (const std::bad_alloc&) {
    frame->release();
    return Stop(name + ": out of memory decoding it");
  }
  if (frame->empty()) return Stop(name + " does not decode as a JPEG picture");
  if (frame->size() != declaredSize_) {
    const std::string size = SizeText(frame->size());
    frame->release();
    return Stop(name + " is " + size + " where the file declares " + SizeText(declaredSize_));
  }
  frameNumber_ = number;
  ++framesRead_;
  return true;
}

bool VideoFileSource::Stop(const std::string& reason) {
  capture_.release();
  chunks_ = AviChunks();
  readsChunks_ = false;
  ended_ = true;
  stopReason_ = reason;
  return false;
}

}  // namespace trellon
