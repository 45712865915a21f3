// TIFFFormat: the registry's row of TIFF pictures.
#include "formats/FormatRows.h"

// Not read yet: a row that matches no file.
TPictureFormat TIFFFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("TIFF");
  f.Sniff = [](QByteArrayView) { return false; };
  return f;
}
