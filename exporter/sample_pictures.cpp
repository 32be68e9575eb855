#include "exporter/sample_pictures.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_replacement.h"
#include "picture/record_writer.h"
#include "services/codepage.h"

namespace pxm {
namespace {

// A picture built record by record, whole numbers only, as the editor writes
// them.
class Picture {
 public:
  Picture(std::string name, std::string date, std::string time, std::string_view title, std::string_view description,
          std::string modeLine)
      : name_(name) {
    AppendHeader(bytes_, NewPictureHeader{std::move(name), std::move(date), std::move(time), std::string(title),
                                          std::string(description), std::move(modeLine)});
  }

  void Line(int x1, int y1, int x2, int y2, int colour) {
    AppendRecord(bytes_, LineRecord{F(x1), F(y1), F(x2), F(y2), F(colour)});
  }
  void Box(int x1, int y1, int x2, int y2, int colour) {
    AppendRecord(bytes_, LineRecord{F(x1), F(y1), F(x2), F(y2), F(colour), keyword::kYes, keyword::kNo});
  }
  void FilledBox(int x1, int y1, int x2, int y2, int colour) {
    AppendRecord(bytes_, LineRecord{F(x1), F(y1), F(x2), F(y2), F(colour), keyword::kYes, keyword::kYes});
  }
  void Circle(int x, int y, int radius, int colour) {
    AppendRecord(bytes_, CircleRecord{F(x), F(y), F(radius), F(colour)});
  }
  void Fill(int x, int y, int colour) { AppendRecord(bytes_, FillRecord{F(x), F(y), F(colour)}); }
  void Point(int x, int y, int colour) { AppendRecord(bytes_, PointRecord{F(x), F(y), F(colour)}); }
  void Text(int row, int column, int colour, std::string_view text) {
    AppendRecord(bytes_, TextRecord{F(row), F(column), F(colour), text});
  }

  // 0, or the error table's code; path is the file written.
  int WriteInto(const std::string& folder, std::string& path) const {
    path = folder + "/" + name_;
    return WriteFileReplacing(
        path, [&](std::FILE* file) { return std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size(); });
  }

 private:
  static float F(int value) { return static_cast<float>(value); }

  std::string name_;
  std::string bytes_;
};

// A house with a garden under the sun, mode 12 (640 x 480, 16 colours).
Picture Haus() {
  Picture p("HAUS.PXM", "03-15-1995", "14:07:31", "Mein Haus", "Ein Haus mit Garten, Baum und Sonne", "12");
  p.FilledBox(0, 0, 639, 359, 9);    // sky
  p.FilledBox(0, 360, 639, 439, 2);  // meadow; below it the caption band stays black
  // The sun: a yellow circle filled from its centre, then its rays.
  p.Circle(540, 80, 45, 14);
  p.Fill(540, 80, 14);
  constexpr std::array<std::array<int, 4>, 8> kRays{{{540, 20, 540, 0},
                                                     {540, 140, 540, 165},
                                                     {480, 80, 455, 80},
                                                     {600, 80, 625, 80},
                                                     {497, 37, 480, 20},
                                                     {583, 37, 600, 20},
                                                     {497, 123, 480, 140},
                                                     {583, 123, 600, 140}}};
  for (const auto& ray : kRays) p.Line(ray[0], ray[1], ray[2], ray[3], 14);
  // Two birds.
  for (auto [x, y] : {std::pair{90, 70}, {150, 100}}) {
    p.Line(x, y, x + 10, y + 8, 0);
    p.Line(x + 10, y + 8, x + 20, y, 0);
  }
  // The tree: a round crown filled from its centre, the trunk in front of it.
  p.Circle(90, 260, 50, 10);
  p.Fill(90, 260, 10);
  p.FilledBox(80, 300, 100, 400, 6);
  // The house: walls with a dark outline, a red roof filled inside its three edges.
  p.FilledBox(180, 220, 420, 400, 7);
  p.Box(180, 220, 420, 400, 8);
  p.Line(160, 220, 300, 120, 4);
  p.Line(300, 120, 440, 220, 4);
  p.Line(440, 220, 160, 220, 4);
  p.Fill(300, 180, 4);
  p.FilledBox(360, 125, 385, 170, 8);                                                                    // chimney
  for (auto [x, y, r] : {std::array{372, 108, 8}, {382, 86, 11}, {396, 58, 14}}) p.Circle(x, y, r, 15);  // smoke
  // Windows with white frames and crosses.
  for (int x : {205, 340}) {
    p.FilledBox(x, 250, x + 55, 300, 11);
    p.Box(x, 250, x + 55, 300, 15);
    p.Line(x + 27, 250, x + 27, 300, 15);
    p.Line(x, 275, x + 55, 275, 15);
  }
  // The door and its knob.
  p.FilledBox(275, 320, 325, 400, 6);
  p.Box(275, 320, 325, 400, 0);
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) p.Point(314 + dx, 360 + dy, 14);
  // A fence on the right.
  for (int x = 460; x <= 620; x += 20) p.Line(x, 365, x, 410, 15);
  p.Line(455, 378, 625, 378, 15);
  p.Line(455, 398, 625, 398, 15);
  // Flowers in the meadow, none in front of the house.
  constexpr std::array<int, 7> kColours{12, 13, 14, 15, 12, 14, 13};
  for (int i = 0, x = 20; x < 640; ++i, x += 31) {
    if (170 <= x && x <= 430) continue;
    const int y = 420 + (i * 7) % 15;
    const int c = kColours[static_cast<std::size_t>(i) % kColours.size()];
    p.Point(x, y, c);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) p.Point(x + dx, y + dy, c);
    p.Point(x, y + 2, 10);
  }
  p.Text(29, 31, 15, "Mein Haus im Grünen"_cp);
  return p;
}

// A rainbow over green hills at dusk, mode 13 (320 x 200, 256 colours).
Picture Regenbog() {
  Picture p("REGENBOG.PXM", "06-21-1996", "20:45:00", "Regenbogen",
            "Ein Regenbogen über grünen Hügeln in der Abenddämmerung"_cp, " 13 ");
  // The sky darkens upwards in bands of the default palette.
  constexpr std::array<int, 8> kBands{0, 176, 104, 107, 60, 64, 66, 68};
  for (int i = 0; i < 8; ++i) p.FilledBox(0, i * 25, 319, i * 25 + 24, kBands[static_cast<std::size_t>(i)]);
  // Stars in the dark bands, keeping the title clear.
  for (int i = 0; i < 40; ++i) {
    const int x = (i * 73 + 11) % 320;
    const int y = (i * 37 + 5) % 60;
    if (4 <= y && y <= 18 && 100 <= x && x <= 230) continue;
    p.Point(x, y, i % 3 != 0 ? 15 : 7);
  }
  // The rainbow, outside in: each band lies between two circles of its colour and
  // is filled between them, at the height the 5:6 circles of mode 13 have.
  const int centreX = 160;
  const int centreY = 215;
  int radius = 156;
  for (int colour : {40, 42, 44, 47, 48, 52, 32, 34}) {
    const int inner = radius - 7;
    p.Circle(centreX, centreY, radius, colour);
    p.Circle(centreX, centreY, inner, colour);
    const int top = centreY - static_cast<int>(std::nearbyint(radius * 5.0 / 6.0));
    const int innerTop = centreY - static_cast<int>(std::nearbyint(inner * 5.0 / 6.0));
    p.Fill(centreX, (top + innerTop) / 2, colour);
    radius = inner;
  }
  // Two hills in front, the far one darker.
  p.Circle(60, 260, 130, 120);
  p.Fill(60, 199, 120);
  p.Circle(270, 290, 150, 2);
  p.Fill(270, 199, 2);
  // A pond on the near hill.
  p.Circle(270, 190, 20, 53);
  p.Fill(270, 190, 53);
  // A small tree on the far hill.
  p.FilledBox(58, 140, 62, 160, 6);
  p.Circle(60, 130, 12, 10);
  p.Fill(60, 130, 10);
  // Birds and a frame around everything.
  for (auto [x, y] : {std::pair{250, 40}, {270, 52}, {235, 58}}) {
    p.Line(x, y, x + 4, y + 3, 15);
    p.Line(x + 4, y + 3, x + 8, y, 15);
  }
  p.Box(0, 0, 319, 199, 15);
  p.Text(2, 16, 14, "Regenbogen");
  return p;
}

// The 256 colours of mode 13 in a 16 x 16 grid, colour 0 top left.
Picture Farben() {
  Picture p("FARBEN.PXM", "01-02-1997", "09:30:15", "Die 256 Farben",
            "Alle Farben des Modus 13, zeilenweise von 0 bis 255", " 13 ");
  for (int colour = 0; colour < 256; ++colour) {
    const int x = (colour % 16) * 20;
    const int y = 24 + (colour / 16) * 11;
    p.FilledBox(x, y, x + 19, y + 10, colour);
  }
  p.Line(0, 20, 319, 20, 15);
  p.Text(1, 14, 15, "Die 256 Farben");
  return p;
}

}  // namespace

int WriteSamplePictures(const std::string& folder, std::string& failedPath) {
  for (const Picture& picture : {Haus(), Regenbog(), Farben()}) {
    if (int code = picture.WriteInto(folder, failedPath)) return code;
  }
  failedPath.clear();
  return 0;
}

}  // namespace pxm
