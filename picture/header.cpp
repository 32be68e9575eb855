#include "picture/header.h"

#include "picture/field_reader.h"

namespace pxm {

PictureHeader ReadPictureHeader(int channel) {
  detail::Channel& source = detail::InputChannel(channel);
  PictureHeader header;
  // Lines 1 to 3 (kind, signature, first name) are passed over; line 1 is
  // checked by the caller before.
  std::string lineBuffer;
  for (int line = 1; line <= 3; ++line) detail::ReadLineInto(source, lineBuffer);
  detail::ReadLineInto(source, header.creationDate);
  detail::ReadLineInto(source, header.creationTime);
  detail::ReadLineInto(source, header.title);
  detail::ReadLineInto(source, header.description);
  header.screenMode = detail::ReadNumberFrom(source);
  return header;
}

PictureKind ClassifyFirstField(std::string_view field) {
  if (field == "PXM10") return PictureKind::Pixmora10;
  if (field.starts_with("PXM")) return PictureKind::WrongVersion;
  return PictureKind::Foreign;
}

}  // namespace pxm
