// AviChunks: the packets of an AVI file's video stream, read from the file's own structure rather
// than through a demuxer that would hand over whatever bytes it finds.
//
// The frames are taken from the "idx1" index when every entry of the stream lands on a chunk
// header of the stream (each packet's size checked against its chunk header); otherwise (a damaged
// or missing index, as in a file cut short) they are read from the "movi" lists in file order,
// chunk after chunk. A stretch that is no chunk header is passed over up to the stream's next chunk
// name. A packet is handed over only when the file holds all of it: a chunk that the end of the
// file cuts short is no frame. A chunk of no bytes is a frame the writer dropped: it is passed
// over, counted, and keeps its number, so every packet carries the number it has in the file.
// OpenDML files ("AVIX" parts after the first) are read part after part.
//
// The index is read a block at a time, and at most kMaxIndexEntries of its entries are kept: a
// longer one (no camera's file comes near it; a damaged or hostile size field claims gigabytes) is
// passed over for the "movi" lists, which hold every frame too.
#ifndef TRELLON_IO_AVI_CHUNKS_H_
#define TRELLON_IO_AVI_CHUNKS_H_

#include <cstdint>
#include <fstream>
#include <iterator>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace trellon {

class AviChunks {
 public:
  // False when the file is no RIFF AVI with a video stream; nothing is then read from it.
  bool Open(const std::string& path);

  // No picture the program takes is stored in more bytes than this.
  static constexpr uint32_t kMaxPacketBytes = uint32_t{1} << 28;

  enum class Next { kPacket, kEnd, kCut, kTooLarge };
  // The next packet of the video stream as a 1 x N 8-bit matrix (kPacket); kEnd after the last;
  // kCut when the file ends inside the next one; kTooLarge for a packet above kMaxPacketBytes.
  Next Read(cv::Mat* packet);

  // Whether the frames come from the index (false: from the "movi" lists).
  bool FromIndex() const { return fromIndex_; }

  // The video stream's number of the packet the latest Read handed over (or found cut or too
  // large): frames counted from 0 in the file's order, the dropped ones included. -1 before.
  int64_t Number() const { return number_; }
  // The dropped frames (chunks of no bytes) Read has passed over so far.
  int64_t Dropped() const { return dropped_; }

  // More index entries than this (16 bytes each, every stream's) and the index is passed over.
  static constexpr size_t kMaxIndexEntries = size_t{1} << 20;

 private:
  struct Range {
    uint64_t begin, end;  // a "movi" list's chunks, end clamped to the file
  };
  struct Entry {
    uint64_t offset;  // of the chunk header
    uint32_t size;
  };

  bool ReadAt(uint64_t offset, void* data, size_t size);
  bool ReadHeaderAt(uint64_t offset, char id[4], uint32_t* size);
  void ParseTop();
  void ParseAviList(uint64_t begin, uint64_t end, bool first);
  // The "idx1" chunk's `size` bytes from `begin`; `moviNames` is where the first "movi" name is.
  void ParseIndex(uint64_t begin, uint32_t size, uint64_t moviNames);
  bool IsFrameId(const char id[4]) const;
  // A chunk of one of the file's streams (or a "rec " group), as an index entry names it.
  bool IsStreamChunkId(const char id[4]) const;
  Next ReadPacketAt(uint64_t offset, uint32_t size, cv::Mat* packet);
  Next ReadFromIndex(cv::Mat* packet);
  Next ReadFromLists(cv::Mat* packet);
  uint64_t NextFrameIdAfter(uint64_t offset, uint64_t end);

  std::ifstream file_;
  uint64_t fileSize_ = 0;
  int videoStream_ = -1;
  int streams_ = 0;
  std::vector<Range> lists_;
  std::vector<Entry> index_;
  bool indexWhole_ = false;
  bool fromIndex_ = false;
  size_t nextEntry_ = 0;
  size_t nextList_ = 0;
  uint64_t position_ = 0;
  int64_t nextNumber_ = 0;  // the number of the stream's next frame, dropped or not
  int64_t number_ = -1;
  int64_t dropped_ = 0;
};

}  // namespace trellon

#endif  // TRELLON_IO_AVI_CHUNKS_H_
