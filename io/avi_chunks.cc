#include "io/avi_chunks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace trellon {

namespace {

constexpr uint64_t kHeader = 8;  // a chunk's name and size
// Passing over a stretch that is no chunk header reads the file this much at a time.
constexpr size_t kScanBlock = size_t{1} << 16;
// An index entry: the chunk's name, flags, offset and size.
constexpr uint64_t kIndexEntry = 16;
// The index is read this many entries at a time.
constexpr uint64_t kIndexBlockEntries = 4096;

uint32_t Little32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool Is(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

// A chunk name is four printable characters ("00dc", "JUNK", "ix00"); anything else is no header.
bool IsName(const char id[4]) {
  return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The chunk after one of `size` bytes at `offset`: sizes are padded to an even number.
uint64_t After(uint64_t offset, uint32_t size) { return offset + kHeader + size + (size & 1u); }

}  // namespace

bool AviChunks::Open(const std::string& path) {
  *this = AviChunks();
  std::error_code error;
  fileSize_ = std::filesystem::file_size(path, error);
  if (error) return false;
  file_.open(path, std::ios::binary);
  if (!file_) return false;
  ParseTop();
  if (videoStream_ < 0 || lists_.empty()) {
    file_.close();
    return false;
  }
  // The index is used when every entry of the stream lands on a chunk header of its name. Where the
  // entry's size and the header's differ, one byte of either is damaged: the larger one that ends
  // before the next chunk is taken, since a JPEG reader passes over bytes after the picture's end
  // but a short packet loses its picture.
  fromIndex_ = indexWhole_ && !index_.empty();
  for (size_t i = 0; fromIndex_ && i < index_.size(); ++i) {
    Entry& entry = index_[i];
    char id[4];
    uint32_t headerSize = 0;
    fromIndex_ = ReadHeaderAt(entry.offset, id, &headerSize) && IsFrameId(id);
    if (!fromIndex_ || headerSize == entry.size) continue;
    const uint64_t limit = i + 1 < index_.size() && index_[i + 1].offset > entry.offset
                               ? index_[i + 1].offset
                               : fileSize_;
    const bool headerFits = entry.offset + kHeader + headerSize <= limit;
    const bool entryFits = entry.offset + kHeader + entry.size <= limit;
    if (headerFits && (!entryFits || headerSize > entry.size)) entry.size = headerSize;
    if (!headerFits && !entryFits) entry.size = headerSize;
  }
  if (!fromIndex_) index_.clear();
  position_ = lists_.front().begin;
  return true;
}

bool AviChunks::ReadAt(uint64_t offset, void* data, size_t size) {
  if (offset > fileSize_ || size > fileSize_ - offset) return false;
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(offset));
  file_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  return static_cast<size_t>(file_.gcount()) == size;
}

bool AviChunks::ReadHeaderAt(uint64_t offset, char id[4], uint32_t* size) {
  unsigned char bytes[kHeader];
  if (!ReadAt(offset, bytes, kHeader)) return false;
  std::memcpy(id, bytes, 4);
  *size = Little32(bytes + 4);
  return true;
}

void AviChunks::ParseTop() {
  // "RIFF" size "AVI " and, in OpenDML files, further "RIFF" size "AVIX" parts.
  for (uint64_t at = 0; at + 12 <= fileSize_;) {
    char id[4], type[4];
    uint32_t size = 0;
    if (!ReadHeaderAt(at, id, &size) || !ReadAt(at + kHeader, type, 4) || !Is(id, "RIFF")) break;
    const bool first = at == 0;
    if (first != Is(type, "AVI ") || (!first && !Is(type, "AVIX"))) break;
    const uint64_t end = std::min<uint64_t>(at + kHeader + size, fileSize_);
    ParseAviList(at + 12, end, first);
    at = After(at, size);
  }
}

void AviChunks::ParseAviList(uint64_t begin, uint64_t end, bool first) {
  uint64_t moviNames = 0;  // where the first "movi" name is: idx1 offsets count from there
  for (uint64_t at = begin; at + kHeader <= end;) {
    char id[4];
    uint32_t size = 0;
    if (!ReadHeaderAt(at, id, &size)) return;
    char type[4] = {0, 0, 0, 0};
    const bool isList = Is(id, "LIST") && size >= 4 && ReadAt(at + kHeader, type, 4);
    if (isList && Is(type, "hdrl") && first) {
      // Each "strl" list is one stream, numbered in order; the first with "vids" is the video.
      int stream = 0;
      const uint64_t listEnd = std::min<uint64_t>(at + kHeader + size, end);
      for (uint64_t s = at + 12; s + kHeader <= listEnd;) {
        char sid[4], stype[4], header[4], kind[4];
        uint32_t ssize = 0, hsize = 0;
        if (!ReadHeaderAt(s, sid, &ssize)) break;
        if (Is(sid, "LIST") && ReadAt(s + kHeader, stype, 4) && Is(stype, "strl")) {
          if (ReadHeaderAt(s + 12, header, &hsize) && Is(header, "strh") && hsize >= 4 &&
              ReadAt(s + 20, kind, 4) && Is(kind, "vids") && stream < 100 && videoStream_ < 0) {
            videoStream_ = stream;
          }
          ++stream;
          streams_ = stream;
        }
        s = After(s, ssize);
      }
    } else if (isList && Is(type, "movi")) {
      if (moviNames == 0) moviNames = at + kHeader;
      lists_.push_back({at + 12, std::min<uint64_t>(at + kHeader + size, end)});
    } else if (Is(id, "idx1") && first && moviNames != 0) {
      ParseIndex(at + kHeader, size, moviNames);
    }
    at = After(at, size);
  }
}

void AviChunks::ParseIndex(uint64_t begin, uint32_t size, uint64_t moviNames) {
  // An index the file does not hold whole, or longer than any the program reads, is not used:
  // nothing of it is read.
  indexWhole_ = begin + size <= fileSize_ && index_.size() <= kMaxIndexEntries &&
                size / kIndexEntry <= kMaxIndexEntries - index_.size();
  bool absolute = false;  // offsets from the file's start, as some writers have it
  bool baseKnown = false;
  std::vector<unsigned char> block;
  for (uint64_t at = begin; indexWhole_ && at + kIndexEntry <= begin + size;) {
    const uint64_t entries =
        std::min<uint64_t>(kIndexBlockEntries, (begin + size - at) / kIndexEntry);
    block.resize(static_cast<size_t>(entries * kIndexEntry));
    if (!ReadAt(at, block.data(), block.size())) {
      indexWhole_ = false;
      break;
    }
    at += block.size();
    for (size_t e = 0; e < block.size(); e += kIndexEntry) {
      const char* name = reinterpret_cast<const char*>(&block[e]);
      // An entry that names no chunk of the file's streams is a damaged one: the index is not
      // used, so the rest of it is not read.
      if (!IsStreamChunkId(name)) {
        indexWhole_ = false;
        break;
      }
      if (!IsFrameId(name)) continue;
      const uint64_t offset = Little32(&block[e + 8]);
      if (!baseKnown) {
        char found[4];
        uint32_t ignored = 0;
        absolute = !(ReadHeaderAt(moviNames + offset, found, &ignored) && Is(found, name)) &&
                   ReadHeaderAt(offset, found, &ignored) && Is(found, name);
        baseKnown = true;
      }
      index_.push_back({absolute ? offset : moviNames + offset, Little32(&block[e + 12])});
    }
  }
  if (!indexWhole_) index_.clear();
}

bool AviChunks::IsStreamChunkId(const char id[4]) const {
  if (Is(id, "rec ")) return true;
  if (!std::isdigit(static_cast<unsigned char>(id[0])) ||
      !std::isdigit(static_cast<unsigned char>(id[1])) ||
      (id[0] - '0') * 10 + (id[1] - '0') >= streams_) {
    return false;
  }
  static constexpr const char* kKinds[] = {"dc", "db", "wb", "pc", "tx"};
  return std::any_of(std::begin(kKinds), std::end(kKinds),
                     [&](const char* kind) { return id[2] == kind[0] && id[3] == kind[1]; });
}

bool AviChunks::IsFrameId(const char id[4]) const {
  if (videoStream_ < 0) return false;
  return id[0] == '0' + videoStream_ / 10 && id[1] == '0' + videoStream_ % 10 && id[2] == 'd' &&
         (id[3] == 'c' || id[3] == 'b');
}

AviChunks::Next AviChunks::ReadPacketAt(uint64_t offset, uint32_t size, cv::Mat* packet) {
  if (offset + kHeader + size > fileSize_) return Next::kCut;
  if (size > kMaxPacketBytes) return Next::kTooLarge;
  packet->create(1, static_cast<int>(size), CV_8UC1);
  return ReadAt(offset + kHeader, packet->data, size) ? Next::kPacket : Next::kCut;
}

AviChunks::Next AviChunks::Read(cv::Mat* packet) {
  packet->release();
  if (!file_.is_open()) return Next::kEnd;
  return fromIndex_ ? ReadFromIndex(packet) : ReadFromLists(packet);
}

AviChunks::Next AviChunks::ReadFromIndex(cv::Mat* packet) {
  while (nextEntry_ < index_.size()) {
    const Entry& entry = index_[nextEntry_++];
    number_ = nextNumber_++;
    if (entry.size == 0) {
      ++dropped_;
      continue;
    }
    return ReadPacketAt(entry.offset, entry.size, packet);
  }
  return Next::kEnd;
}

AviChunks::Next AviChunks::ReadFromLists(cv::Mat* packet) {
  while (nextList_ < lists_.size()) {
    const Range& list = lists_[nextList_];
    if (position_ + kHeader > list.end) {
      if (++nextList_ < lists_.size()) position_ = lists_[nextList_].begin;
      continue;
    }
    char id[4];
    uint32_t size = 0;
    if (!ReadHeaderAt(position_, id, &size)) return Next::kEnd;
    const uint64_t at = position_;
    if (Is(id, "LIST")) {
      position_ += 12;  // a "rec " list groups chunks: go through its contents
    } else if (IsFrameId(id)) {
      position_ = After(at, size);
      number_ = nextNumber_++;
      if (size == 0) {
        ++dropped_;
        continue;
      }
      return ReadPacketAt(at, size, packet);
    } else if (IsName(id)) {
      position_ = After(at, size);
    } else {
      position_ = NextFrameIdAfter(at + 1, list.end);
    }
  }
  return Next::kEnd;
}

uint64_t AviChunks::NextFrameIdAfter(uint64_t offset, uint64_t end) {
  std::vector<char> block(kScanBlock + 3);
  for (uint64_t at = offset; at + 4 <= end; at += kScanBlock) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kScanBlock + 3, end - at));
    if (!ReadAt(at, block.data(), length)) return end;
    for (size_t i = 0; i + 4 <= length; ++i) {
      if (IsFrameId(&block[i])) return at + i;
    }
  }
  return end;
}

}  // namespace trellon
