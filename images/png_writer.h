// Writes a frame as an indexed PNG with the exact palette, checking every write
// and the close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "files/file_replacement.h"
#include "services/frame.h"

namespace pxm {

// kNativeSize writes the frame's own pixels; a scale of 1 or more writes the frame
// as a monitor shows it with each pixel that many wide (ShownSizeAt), modes 0 and
// 13 stretched to 4:3. Returns false, leaving an older file of that name as it
// was, when the file cannot be written completely.
bool WritePng(const std::string& path, const Frame& frame, int scale = kNativeSize);
// The same, telling why it failed: 0 when written, else the error table's code (a
// target that is not a plain file, such as a folder or a device, is 75). A batch
// passes FileRole::kBatchOutput and syncs once at its end.
int WritePngFile(const std::string& path, const Frame& frame, int scale = kNativeSize,
                 FileRole role = FileRole::kOutput);

// The same PNG written to an open stream (standard output for a pipeline): 0
// when every byte was handed over and flushed, else the error table's code.
int WritePngStream(std::FILE* file, const Frame& frame, int scale = kNativeSize);

// The path that stands for standard output.
inline constexpr const char* kStandardOutputName = "-";

// A picture of width x height pixels, three bytes (red, green, blue) each, or
// four with alpha, row after row, as an RGB or RGBA PNG: for pictures whose
// colours are no palette's, such as a reduced copy. "-" as the path writes it
// to standard output.
enum class PixelLayout { kRgb = 3, kRgba = 4 };
int WriteRgbPngFile(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels,
                    FileRole role = FileRole::kOutput, PixelLayout layout = PixelLayout::kRgb);

}  // namespace pxm
