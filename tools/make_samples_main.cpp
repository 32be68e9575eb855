// pxsamples FOLDER: writes the sample pictures into the folder (the repository's
// samples/ is made with it).
#include <cstdio>
#include <string>

#include "exporter/sample_pictures.h"
#include "services/errors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Aufruf: pxsamples ORDNER\n", stderr);
    return 2;
  }
  std::string failedPath;
  if (int code = pxm::WriteSamplePictures(argv[1], failedPath)) {
    std::fprintf(stderr, "pxsamples: %s: nicht geschrieben, Fehler %d: %s\n", failedPath.c_str(), code,
                 pxm::ErrorName(code));
    return 1;
  }
  return 0;
}
