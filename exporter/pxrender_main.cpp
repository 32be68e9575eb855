/*
 * Calls EndOnSignals before RunPxrender, whose return value becomes the exit status.
 */
#include "exporter/export_png.h"
#include "program/program_end.h"

int main(int argc, char** argv) {
  pxm::EndOnSignals();
  return pxm::RunPxrender(argc, argv);
}
