// Picture files for the replay benchmarks, written by the editor's own record
// writer from a fixed seed, so every run replays the same pictures. Each file is
// streamed to disk and never held in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/record_writer.h"

namespace pxm::bench {

// A small fixed generator: the same sequence on every platform.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  int Below(int range) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(range));
  }

 private:
  std::uint64_t state_;
};

// Writes through the toolkit's own record writer, in large pieces.
class PictureWriter {
 public:
  PictureWriter(const std::string& name, int mode) : file_(std::fopen(name.c_str(), "wb")) {
    NewPictureHeader header;
    header.createdName = name;
    header.creationDate = "01-02-2024";
    header.creationTime = "12:00:00";
    header.title = "Benchmark";
    header.description = "Erzeugtes Bild";
    header.screenMode = std::to_string(mode);
    AppendHeader(buffer_, header);
  }
  ~PictureWriter() {
    Flush();
    std::fclose(file_);
  }
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  void Point(int x, int y, int colour) { Add(PointRecord{F(x), F(y), F(colour)}); }
  void Line(int x1, int y1, int x2, int y2, int colour, const char* box, const char* fill) {
    Add(LineRecord{F(x1), F(y1), F(x2), F(y2), F(colour), box, fill});
  }
  void Circle(int x, int y, int radius, int colour) { Add(CircleRecord{F(x), F(y), F(radius), F(colour)}); }
  void Fill(int x, int y, int colour) { Add(FillRecord{F(x), F(y), F(colour)}); }
  void PrintAt(int row, int column, int colour, const std::string& text) {
    Add(TextRecord{F(row), F(column), F(colour), text});
  }

 private:
  static float F(int value) { return static_cast<float>(value); }
  template <typename Record>
  void Add(const Record& record) {
    AppendRecord(buffer_, record);
    if (buffer_.size() >= (1 << 16)) Flush();
  }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
  }

  std::FILE* file_;
  std::string buffer_;
};

constexpr int kWidth = 640;
constexpr int kHeight = 480;

inline void RandomLineOrBox(PictureWriter& out, Sequence& random) {
  static const char* const kFlags[3][2] = {{"n", "n"}, {"j", "n"}, {"j", "j"}};
  // Arguments are drawn one by one: their order of evaluation in a call is not fixed.
  const char* const* flags = kFlags[random.Below(3)];
  int x1 = random.Below(kWidth);
  int y1 = random.Below(kHeight);
  int x2 = random.Below(kWidth);
  int y2 = random.Below(kHeight);
  int colour = random.Below(16);
  out.Line(x1, y1, x2, y2, colour, flags[0], flags[1]);
}

// An outlined box and a fill inside it in the box's colour, as the editor's
// user makes them: the fill is bounded by the box.
inline void FilledRegion(PictureWriter& out, Sequence& random, int maxWidth, int maxHeight) {
  int width = 4 + random.Below(maxWidth);
  int height = 4 + random.Below(maxHeight);
  int x = random.Below(kWidth - width);
  int y = random.Below(kHeight - height);
  int colour = 1 + random.Below(15);
  out.Line(x, y, x + width, y + height, colour, "j", "n");
  out.Fill(x + width / 2, y + height / 2, colour);
}

inline void WriteEmpty(const std::string& name) { PictureWriter out(name, 12); }

inline void WritePoints(const std::string& name, int count) {
  PictureWriter out(name, 12);
  Sequence random(1);
  for (int i = 0; i < count; ++i) {
    int x = random.Below(kWidth);
    int y = random.Below(kHeight);
    out.Point(x, y, random.Below(16));
  }
}

inline void WriteLinesAndBoxes(const std::string& name, int count) {
  PictureWriter out(name, 12);
  Sequence random(2);
  for (int i = 0; i < count; ++i) RandomLineOrBox(out, random);
}

inline void WriteCircles(const std::string& name, int count) {
  PictureWriter out(name, 12);
  Sequence random(3);
  for (int i = 0; i < count; ++i) {
    int x = random.Below(kWidth);
    int y = random.Below(kHeight);
    int radius = 1 + random.Below(200);
    out.Circle(x, y, radius, random.Below(16));
  }
}

// Mode-13 circles of the largest radius, centred on the screen, until the file
// holds about a megabyte: none of them shows, and none may cost its whole walk.
inline int WriteGiantCircles(const std::string& name) {
  PictureWriter out(name, 13);
  Sequence random(6);
  constexpr int kRecordBytes = 32;  // "E" and four number lines, CR LF each
  const int count = 1000000 / kRecordBytes;
  for (int i = 0; i < count; ++i) {
    int x = random.Below(320);
    int y = random.Below(200);
    out.Circle(x, y, 32767, random.Below(256));
  }
  return count;
}

// The worst megabyte found: fill records of six bytes ("P,,,1," reads x and y
// as 0), alternating between two colours, so that each one floods the whole
// mode-12 screen. The record writer never writes them so short: they are
// appended to the header by hand.
inline int WriteAlternatingFills(const std::string& name) {
  { PictureWriter header(name, 12); }
  std::FILE* file = std::fopen(name.c_str(), "ab");
  const int count = 1000000 / 6;
  for (int i = 0; i < count; ++i) std::fputs(i % 2 == 0 ? "P,,,1," : "P,,,2,", file);
  std::fclose(file);
  return count;
}

// 200 lines and boxes, 20 of them outlined boxes with a flood fill inside.
inline void WriteFills(const std::string& name) {
  PictureWriter out(name, 12);
  Sequence random(4);
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 9) {
      FilledRegion(out, random, 200, 150);
    } else {
      RandomLineOrBox(out, random);
    }
  }
}

// A drawing as the editor makes it: mostly points (the draw mode leaves trails of
// them), lines, boxes, circles, a few texts and fills.
inline void WriteMixed(const std::string& name, int count) {
  PictureWriter out(name, 12);
  Sequence random(5);
  int x = 320;
  int y = 240;
  for (int i = 0; i < count; ++i) {
    int kind = random.Below(100);
    if (kind < 60) {
      x = (x + random.Below(3) + kWidth - 1) % kWidth;
      y = (y + random.Below(3) + kHeight - 1) % kHeight;
      out.Point(x, y, random.Below(16));
    } else if (kind < 85) {
      int x1 = random.Below(kWidth);
      int y1 = random.Below(kHeight);
      static const char* const kFlags[3][2] = {{"n", "n"}, {"j", "n"}, {"j", "j"}};
      const char* const* flags = kFlags[random.Below(3)];
      int x2 = std::min(kWidth - 1, x1 + random.Below(100));
      int y2 = std::min(kHeight - 1, y1 + random.Below(100));
      out.Line(x1, y1, x2, y2, random.Below(16), flags[0], flags[1]);
    } else if (kind < 95) {
      int cx = random.Below(kWidth);
      int cy = random.Below(kHeight);
      int radius = 1 + random.Below(60);
      out.Circle(cx, cy, radius, random.Below(16));
    } else if (kind < 99) {
      int row = 1 + random.Below(29);
      int column = 1 + random.Below(60);
      out.PrintAt(row, column, random.Below(15), "Hallo Pixmora");
    } else {
      FilledRegion(out, random, 60, 40);
      ++i;
    }
  }
}

}  // namespace pxm::bench
