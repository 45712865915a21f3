// StampMark: reading and adding the mark of a stamped photo.
#include "stamp/StampMark.h"

#include <exception>

#include "formats/PictureContainer.h"
#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "platform/VisibleText.h"

namespace {

const QString kStampedMark = QStringLiteral("(stamped)");

}  // namespace

// The XMP packet's dc:description (its default language), empty when the
// packet has none or cannot be read.
QString XMPDescription(TXMPPacket& packet) {
  try {
    TXMPSchema* schema = nullptr;
    TXMPProperty* property = nullptr;
    if (packet.FindSchema(xsDublinCore, schema) && schema->FindProperty(QStringLiteral("description"), property))
      return property->ReadValue();
  } catch (const std::exception&) {
  }
  return QString();
}

bool CarriesMark(IPictureContainer& image) {
  return image.ExifData().ImageDescription().endsWith(kStampedMark) ||
         XMPDescription(image.XMPPacket()).endsWith(kStampedMark);
}

QString MarkedDescription(const QString& description) {
  const QString d = TrimBlanksAndControls(description);
  if (d.isEmpty()) return kStampedMark;
  if (!d.contains(QStringLiteral(" ") + kStampedMark)) return d + QStringLiteral(" ") + kStampedMark;
  return description;
}
