// HEIFFormat: the registry's row of HEIF pictures.
#include "formats/FormatRows.h"

// Not read yet: a row that matches no file.
TPictureFormat HEIFFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("HEIF");
  f.Sniff = [](QByteArrayView) { return false; };
  return f;
}
