#include "services/program_end.h"
#include "exporter/export_png.h"

int main(int argc, char** argv) {
  pxm::EndOnSignals();
  return pxm::RunPxrender(argc, argv);
}
