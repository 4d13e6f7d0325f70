/*
 * Builds a whole AVI file in memory, from the innermost chunks outward. Numbers are appended in
 * little-endian order, and a size is written only once its data is complete, so nothing is patched
 * afterwards. One loop fills the frame data and its index together, because each index entry
 * depends on how much frame data precedes it.
 */
#include "testing/handmade_avi.h"

#include <cstdint>

namespace trellon::testing {

namespace {

void Put32(std::string* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put16(std::string* bytes, uint16_t value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>(value >> 8));
}

// A chunk: its name, its size and its bytes, padded to an even length.
std::string Chunk(const char* name, const std::string& data) {
  std::string chunk(name, 4);
  Put32(&chunk, static_cast<uint32_t>(data.size()));
  chunk += data;
  // The size field leaves the pad byte out: 3 bytes of data give a size of 3 but a chunk of 12
  // bytes.
  if (data.size() % 2 != 0) chunk.push_back('\0');
  return chunk;
}
// The type counts in the size, so a list with no data has size 4.
std::string List(const char* type, const std::string& data) {
  return Chunk("LIST", std::string(type, 4) + data);
}

}  // namespace

std::string HandmadeAvi(const std::vector<std::string>& packets, int width, int height,
                        bool withIndex) {
  const auto frames = static_cast<uint32_t>(packets.size());
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  std::string avih;
  for (uint32_t value : {40000u, 0u, 0u, withIndex ? 0x10u : 0u, frames, 0u, 1u, 0u, w, h}) {
    Put32(&avih, value);
  }
  avih.append(16, '\0');
  std::string strh = "vidsMJPG";
  for (uint32_t value : {0u, 0u, 0u, 1u, 25u, 0u, frames, 0u, 0xFFFFFFFFu, 0u}) {
    Put32(&strh, value);
  }
  for (uint16_t value :
       {uint16_t{0}, uint16_t{0}, static_cast<uint16_t>(w), static_cast<uint16_t>(h)}) {
    Put16(&strh, value);
  }
  std::string strf;
  Put32(&strf, 40);
  Put32(&strf, w);
  Put32(&strf, h);
  Put16(&strf, 1);
  Put16(&strf, 24);
  strf += "MJPG";
  Put32(&strf, w * h * 3);
  strf.append(16, '\0');
  const std::string header =
      List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));

  std::string movi, index;
  for (const std::string& packet : packets) {
    // The entry is made before its packet is appended, while movi.size() is still the start of
    // this chunk. After a first packet of 5 bytes (a chunk of 14) the second entry holds 18.
    index += "00dc";
    Put32(&index, packet.empty() ? 0 : 0x10);               // the key-frame flag
    Put32(&index, static_cast<uint32_t>(4 + movi.size()));  // from the "movi" name
    Put32(&index, static_cast<uint32_t>(packet.size()));
    movi += Chunk("00dc", packet);
  }
  std::string body = "AVI " + header + List("movi", movi);
  if (withIndex) body += Chunk("idx1", index);
  std::string file = "RIFF";
  // Counts from "AVI " on, without the 8 bytes of "RIFF" and this size.
  Put32(&file, static_cast<uint32_t>(body.size()));
  return file + body;
}

}  // namespace trellon::testing
