// TIFFFormat: the registry's row of TIFF pictures.
#include "formats/FormatRows.h"
#include "formats/TIFFCodec.h"
#include "formats/TIFFContainer.h"

// Ties TIFF's sniffing, whole-file test, container and codec together as callbacks, so that a new
// container or codec is made at each call and an output file keeps the extension it is given.
TPictureFormat TIFFFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("TIFF");
  f.Sniff = [](QByteArrayView head) { return SniffTIFF(head); };
  f.Extensions = {QStringLiteral("tif"), QStringLiteral("tiff")};
  f.MakeContainer = [] { return std::make_unique<TTIFFContainer>(); };
  f.MakeCodec = [] { return std::make_unique<TTIFFCodec>(); };
  f.Writes = pwPicture;
  f.IsWhole = [](QIODevice& file) { return IsWholeTIFF(file); };
  f.OutputExtension = [](const QString& extension) { return extension; };  // as the photo has it
  return f;
}
