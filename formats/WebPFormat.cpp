// WebPFormat: the registry's row of WebP pictures.
#include "formats/FormatRows.h"

// Not read yet: a row that matches no file.
TPictureFormat WebPFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("WebP");
  f.Sniff = [](QByteArrayView) { return false; };
  return f;
}
