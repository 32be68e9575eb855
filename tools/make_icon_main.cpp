// pxicon SIZE PICTURE OUT.png: draws the programs' icon from a picture at build
// time, the picture reduced as pxrender --thumbnail reduces it, on a square.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "exporter/thumbnail.h"

int main(int argc, char** argv) {
  int size = 0;
  const std::string_view sizeText = argc == 4 ? argv[1] : "";
  auto [end, failure] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (argc != 4 || failure != std::errc() || end != sizeText.data() + sizeText.size() ||
      size < pxm::kMinThumbnailSize || size > pxm::kMaxThumbnailSize) {
    std::fputs("Aufruf: pxicon GRÖSSE BILD.PXM AUSGABE.png\n", stderr);
    return 2;
  }
  const pxm::ExportOutcome outcome = pxm::ExportIcon(argv[2], argv[3], size);
  std::cerr << pxm::OutcomeMessage(outcome, argv[2], argv[3]);
  return outcome.result == pxm::ExportResult::kWritten ? 0 : 1;
}
