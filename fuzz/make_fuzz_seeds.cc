// Writes a small starting corpus for each fuzz target: tiny pictures in the formats the decoder
// reads and picture bombs (tiny files declaring huge pictures), short videos (one with a frame
// the writer dropped, with and without its index), and ground-truth texts.
// Usage: make_fuzz_seeds CORPUS_DIR
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "io/motion_jpeg_writer.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds CORPUS_DIR\n";
    return 1;
  }
  const fs::path root = argv[1];
  for (const char* target : {"ground_truth", "labels", "records", "picture", "video", "methods"})
    fs::create_directories(root / target);

  std::ofstream(root / "ground_truth" / "plain.txt") << "a\nb\nc\nd\n320 240\n";
  std::ofstream(root / "ground_truth" / "crlf.txt") << "a\r\nb\r\nc\r\nd\r\n  12  34 x\r\n";
  std::ofstream(root / "labels" / "labels.csv")
      << "image,vp_x,vp_y\na.jpg,320.5,240\n\"b,c.jpg\",1,2\n";
  std::ofstream(root / "labels" / "records.json")
      << "[{\"file\": \"a.png\", \"x\": 1.5e2, \"y\": 20, \"found\": true},\n"
         " {\"file\": \"b\\u00e9.png\", \"x\": null, \"y\": null}]";
  std::ofstream(root / "labels" / "mapping.json")
      << "{\"a.jpg\": [3, 4], \"b.jpg\": {\"x\": 1, \"y\": 2}}";
  std::ofstream(root / "records" / "batch.csv")
      << "\xEF\xBB\xBFname,width,height,x,y,score,found,gt_x,gt_y,distance,ms,method,source\n"
         "a.bmp,640,480,323,236,2.5,true,320,240,5,12.35,edges,edges\n"
         "\"'=b,\nc\xE9.bmp\",640,480,1,2,0,false,,,,0.5,fused,\n";

  cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(90, 120, 150));
  cv::line(picture, {0, 47}, {32, 10}, cv::Scalar(255, 255, 255), 2);
  cv::line(picture, {63, 47}, {32, 10}, cv::Scalar(20, 20, 20), 2);
  cv::Mat gray;
  cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
  cv::imwrite((root / "picture" / "colour.bmp").string(), picture);
  cv::imwrite((root / "picture" / "gray.bmp").string(), gray);
  cv::imwrite((root / "picture" / "colour.png").string(), picture);
  cv::imwrite((root / "picture" / "colour.jpg").string(), picture);
  // Picture bombs: the same files with headers declaring 30000 x 20000 (PNG, its checksum made
  // to match; BMP) and 16000 x 16000 (JPEG), refused from the header before any decoding.
  auto bomb = [&](const char* extension, const std::string& name,
                  const std::function<void(std::vector<uchar>*)>& declare) {
    std::vector<uchar> bytes;
    cv::imencode(extension, picture, bytes);
    declare(&bytes);
    std::ofstream(root / "picture" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  auto put = [](std::vector<uchar>* bytes, size_t at, uint32_t value, int size, bool big) {
    for (int i = 0; i < size; ++i) {
      (*bytes)[at + i] = static_cast<uchar>(value >> (8 * (big ? size - 1 - i : i)));
    }
  };
  bomb(".png", "bomb.png", [&](std::vector<uchar>* png) {
    put(png, 16, 30000, 4, true);
    put(png, 20, 20000, 4, true);
    uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of "IHDR" and its 13 bytes
    for (size_t i = 12; i < 29; ++i) {
      crc ^= (*png)[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(png, 29, ~crc, 4, true);
  });
  bomb(".bmp", "bomb.bmp", [&](std::vector<uchar>* bmp) {
    put(bmp, 18, 30000, 4, false);
    put(bmp, 22, 20000, 4, false);
  });
  bomb(".jpg", "bomb.jpg", [&](std::vector<uchar>* jpeg) {
    for (size_t i = 2; i + 8 < jpeg->size(); ++i) {
      if ((*jpeg)[i] == 0xFF && (*jpeg)[i + 1] == 0xC0) {
        put(jpeg, i + 5, 16000, 2, true);
        put(jpeg, i + 7, 16000, 2, true);
        break;
      }
    }
  });

  cv::VideoWriter writer((root / "video" / "clip.avi").string(),
                         cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, picture.size());
  for (int i = 0; i < 3 && writer.isOpened(); ++i) writer.write(picture);
  // Frame 1 dropped: an empty chunk, and an index entry of size 0; then the same without the index.
  const fs::path dropped = root / "video" / "dropped.avi";
  trellon::MotionJpegWriter withDrop;
  if (withDrop.Open(dropped.string(), picture.size(), 10) && withDrop.Write(picture) &&
      withDrop.WriteDropped() && withDrop.Write(picture) && withDrop.Finish()) {
    std::ifstream in(dropped, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(root / "video" / "dropped-no-index.avi", std::ios::binary)
        << bytes.substr(0, bytes.rfind("idx1"));
  }

  // The method target's pictures: a method, the width and height less one (two bytes each), then
  // pixels. The walkway above for each method, and strips and specks for the texture method's
  // smallest sizes.
  auto methodSeed = [&](const std::string& name, int method, int width, int height,
                        const std::string& pixels) {
    std::ofstream seed(root / "methods" / name, std::ios::binary);
    const int w = width - 1, h = height - 1;
    seed << static_cast<char>(method) << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8)
         << static_cast<char>(h & 0xFF) << static_cast<char>(h >> 8) << pixels;
  };
  const std::string walkway(reinterpret_cast<const char*>(picture.data),
                            picture.total() * picture.elemSize());
  for (int method = 0; method < 3; ++method) {
    methodSeed("walkway-" + std::to_string(method), method, picture.cols, picture.rows, walkway);
    methodSeed("row-" + std::to_string(method), method, 1024, 1, walkway);
    methodSeed("column-" + std::to_string(method), method, 1, 320, walkway);
    methodSeed("speck-" + std::to_string(method), method, 2, 2, "\x10\xF0\x80");
  }
  return 0;
}
