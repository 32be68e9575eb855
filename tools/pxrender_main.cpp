/*
 * Hands the command line to RunPxrender, whose result becomes the exit status.
 */
#include "tools/export_png.h"

int main(int argc, char** argv) { return pxm::RunPxrender(argc, argv); }
