// WebPFormat: the registry's row of WebP pictures.
#include "formats/FormatRows.h"

#include <QIODevice>
#include <QtEndian>

#include "formats/WebPCodec.h"
#include "formats/WebPContainer.h"

TPictureFormat WebPFormat() {
  TPictureFormat f;
  f.Name = QStringLiteral("WebP");
  f.Sniff = [](QByteArrayView head) {
    return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == QByteArrayView("WEBP");
  };
  f.Extensions = {QStringLiteral("webp")};
  f.MakeContainer = [] { return std::make_unique<TWebPContainer>(); };
  f.MakeCodec = [] { return std::make_unique<TWebPCodec>(); };
  f.Writes = pwPicture;
  // Whole when the file holds every byte its RIFF header counts.
  f.IsWhole = [](QIODevice& file) {
    file.seek(0);
    const QByteArray head = file.read(12);
    file.seek(0);
    return head.size() == 12 && qint64(qFromLittleEndian<quint32>(head.constData() + 4)) + 8 <= file.size();
  };
  f.OutputExtension = [](const QString& extension) { return extension; };  // as the photo has it
  return f;
}
