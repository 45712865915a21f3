// PNGFormat: the registry's row of PNG pictures.
#include "formats/FormatRows.h"

// Not read yet: a row that matches no file.
TPictureFormat PNGFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("PNG");
  f.Sniff = [](QByteArrayView) { return false; };
  return f;
}
