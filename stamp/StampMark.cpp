// StampMark: reading and adding the mark of a stamped photo.
#include "stamp/StampMark.h"

#include <exception>

#include "formats/PictureContainer.h"
#include "metadata/CorvalenXMP.h"
#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "platform/VisibleText.h"

namespace {

const QString kStampedMark = QStringLiteral("(stamped)");
const QString kStampedProperty = QStringLiteral("Stamped");

// What the packet does on a load error, set aside while a step must hear of it.
class TLoadErrorsRaised {
 public:
  explicit TLoadErrorsRaised(TXMPPacket& packet) : FPacket(packet), FKept(std::move(packet.OnLoadError)) {
    packet.OnLoadError = nullptr;
  }
  ~TLoadErrorsRaised() { FPacket.OnLoadError = std::move(FKept); }
  TLoadErrorsRaised(const TLoadErrorsRaised&) = delete;
  TLoadErrorsRaised& operator=(const TLoadErrorsRaised&) = delete;

 private:
  TXMPPacket& FPacket;
  TXMPPacket::TLoadErrorEvent FKept;
};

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
  if (image.ExifData().ImageDescription().endsWith(kStampedMark)) return true;
  // The XMP packet is parsed only where the EXIF description has no mark.
  const QString stamped = CorvalenProperty(image.XMPPacket(), kStampedProperty);
  return stamped.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
         XMPDescription(image.XMPPacket()).endsWith(kStampedMark);
}

QString MarkedDescription(const QString& description) {
  const QString d = TrimBlanksAndControls(description);
  if (d.isEmpty()) return kStampedMark;
  if (!d.contains(QStringLiteral(" ") + kStampedMark)) return d + QStringLiteral(" ") + kStampedMark;
  return description;
}

void AddXMPMark(TXMPPacket& packet) {
  const TLoadErrorsRaised raised(packet);
  SetCorvalenProperties(packet, {{kStampedProperty, QStringLiteral("True")}});
}

bool TakesXMPMark(TXMPPacket& packet) {
  const TLoadErrorsRaised raised(packet);
  try {
    packet.SchemaCount();  // parses a packet handed over unparsed
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
