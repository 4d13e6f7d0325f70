// A video file read frame by frame, shared by the dialog, the command line and the video fuzz
// target.
//
// OpenCV 4.6's FFmpeg capture copies each decoded frame at the size the container declares, and
// FFmpeg's tolerant Motion-JPEG decoder can deliver a frame of another size from corrupt packets:
// the copy then reads past the decoder's buffer and the program crashes. So no Motion-JPEG stream
// goes through that decoder: its packets are read undecoded and each is decoded here by the JPEG
// reader. In an AVI file the packets are read from the file's own chunks (AviChunks): a damaged
// index does not lose the frames, and a frame the end of the file cuts short is no frame. A packet
// that does not decode, is not a whole JPEG picture (no end marker), or decodes at a size other
// than the declared one, ends the video there, as a truncated file would; the frames before it are
// kept. A frame the writer dropped (an AVI chunk of no bytes) is passed over and counted; every
// frame keeps the number it has in the file. Streams of other codecs are decoded by the capture as
// before.
#ifndef TRELLON_IO_VIDEO_SOURCE_H_
#define TRELLON_IO_VIDEO_SOURCE_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <string>

#include "io/avi_chunks.h"
#include "io/picture_decoding.h"
#include "io/video_reader.h"  // DroppedFramesText

namespace trellon {

// True for the four-character codes of Motion-JPEG (MJPG, mjpe, jpeg, AVRn, ...), in any letter
// case; `fourcc` is what CAP_PROP_FOURCC reports.
bool IsMotionJpegFourcc(int fourcc);

class VideoFileSource {
 public:
  VideoFileSource() = default;
  VideoFileSource(const VideoFileSource&) = delete;
  VideoFileSource& operator=(const VideoFileSource&) = delete;

  // Opens the file with FFmpeg when this OpenCV has it, else with any backend. False when the file
  // does not open, or when it is Motion-JPEG and the capture cannot hand over undecoded packets
  // (StopReason() then says so): such a stream is refused rather than decoded unsafely.
  bool Open(const std::string& path);
  bool IsOpened() const { return capture_.isOpened() || readsChunks_; }
  // A frame of more pixels ends the video, as a damaged one does ("frame 0 is too large: ..."); a
  // Motion-JPEG frame is measured by its JPEG header, before it is decoded. kDefaultMaxPixels at
  // first.
  void SetMaxPixels(int64_t maxPixels) { maxPixels_ = maxPixels; }
  void Release();

  // The next frame, 8-bit colour for Motion-JPEG, as the capture delivers it otherwise. False at
  // the end of the file, on a read error and on a Motion-JPEG packet it refuses; the file is then
  // closed, Ended() is true and StopReason() tells a refused or failed frame from a plain end.
  bool Read(cv::Mat* frame);
  bool Ended() const { return ended_; }
  // Empty after a plain end; otherwise a sentence without the file name, such as "frame 3 does
  // not decode as a JPEG picture" (the frame's number in the file).
  const std::string& StopReason() const { return stopReason_; }

  // Motion-JPEG: packets decoded here rather than by the capture.
  bool DecodesPackets() const { return decodesPackets_; }
  // The frame size the container declares; every Motion-JPEG frame has it.
  cv::Size DeclaredSize() const { return declaredSize_; }
  // The frame count the container announces, 0 when it does not say.
  double AnnouncedFrames() const { return announcedFrames_; }
  // Frames per second, 0 when the container does not say.
  double Fps() const { return fps_; }
  int FramesRead() const { return framesRead_; }
  // The number in the file of the frame the latest Read gave: frames counted from 0, the dropped
  // ones included. -1 before the first.
  int64_t FrameNumber() const { return frameNumber_; }
  // The dropped frames passed over so far.
  int64_t DroppedFrames() const { return droppedFrames_; }

 private:
  bool ReadPacketFrame(cv::Mat* frame);
  // The picture of the packet of frame `number`, or false after Stop with the reason.
  bool DecodePacket(const cv::Mat& packet, int64_t number, cv::Mat* frame);
  bool Stop(const std::string& reason);

  cv::VideoCapture capture_;
  AviChunks chunks_;
  bool readsChunks_ = false;  // Motion-JPEG packets come from chunks_, the capture is closed
  bool decodesPackets_ = false;
  cv::Size declaredSize_;
  int64_t maxPixels_ = kDefaultMaxPixels;
  double announcedFrames_ = 0;
  double fps_ = 0;
  int framesRead_ = 0;
  int64_t frameNumber_ = -1;
  int64_t droppedFrames_ = 0;
  bool ended_ = false;
  std::string stopReason_;
};

}  // namespace trellon

#endif  // TRELLON_IO_VIDEO_SOURCE_H_
