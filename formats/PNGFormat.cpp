// PNGFormat: the registry's row of PNG pictures.
#include "formats/FormatRows.h"
#include "formats/PNGCodec.h"
#include "formats/PNGContainer.h"

// Builds the row that matches a file by the eight signature bytes at its start and makes a fresh
// container and codec per call. Writes lacks pwInPlace, so the row offers only whole pictures
// encoded again.
TPictureFormat PNGFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("PNG");
  f.Sniff = [](QByteArrayView head) { return head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)); };
  f.Extensions = {QStringLiteral("png")};
  f.MakeContainer = [] { return std::make_unique<TPNGContainer>(); };
  f.MakeCodec = [] { return std::make_unique<TPNGCodec>(); };
  f.Writes = pwPicture;
  f.IsWhole = [](QIODevice& file) { return EndsWithPNGEnd(file); };
  f.OutputExtension = [](const QString& extension) { return extension; };  // as the photo has it
  return f;
}
