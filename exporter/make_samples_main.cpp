// pxsamples FOLDER: writes the sample pictures into the folder (the repository's
// samples/ is made with it).
#include <cstdio>

#include "exporter/sample_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Aufruf: pxsamples ORDNER\n", stderr);
    return 2;
  }
  if (!pxm::WriteSamplePictures(argv[1])) {
    std::fprintf(stderr, "pxsamples: %s: nicht geschrieben\n", argv[1]);
    return 1;
  }
  return 0;
}
