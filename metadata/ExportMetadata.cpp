// ExportMetadata: edits through the metadata objects, so that the writers
// lay the directories and the packet out again as for any other edit.
#include "metadata/ExportMetadata.h"

#include <QStringList>

#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"

namespace {

// A SHORT stays SHORT while the value fits it; otherwise LONG.
void UpdateSide(TExifSection& section, TTiffTagID id, quint32 value) {
  TExifTag* tag = section.Find(id);
  if (!tag) return;
  if (tag->DataType() == dtWord && tag->ElementCount() == 1 && value <= 0xFFFF) {
    const quint16 w = quint16(value);
    tag->UpdateData(dtWord, 1, &w);
  } else {
    section.AddOrUpdate(id, dtLongWord, 1, &value);
  }
}

void UpdateIfThere(TXMPPacket& xmp, TXMPNamespace kind, const QString& name, quint32 value) {
  TXMPSchema* schema = nullptr;
  TXMPProperty* property = nullptr;
  if (xmp.FindSchema(kind, schema) && schema->FindProperty(name, property))
    property->WriteValue(QString::number(value));
}

bool IsLocation(const TXMPProperty& property) {
  // By the namespace's URI: a structure's field may name it without the known prefix.
  return property.NamespaceInfo().URI() == TXMPNamespaceInfo(xsExif).URI() &&
         property.Name().startsWith(QLatin1String("GPS"));
}

void RemoveLocationBelow(TXMPProperty& property) {
  QStringList gone;
  for (TXMPProperty* sub : property) {
    if (IsLocation(*sub))
      gone << sub->Name();
    else
      RemoveLocationBelow(*sub);
  }
  for (const QString& name : gone) property.RemoveSubProperty(name);
}

}  // namespace

void FollowPictureSize(TExifData& exif, TXMPPacket& xmp, QSize size) {
  const quint32 width = quint32(size.width()), height = quint32(size.height());
  exif.UpdatePixelDimensions(width, height);
  UpdateSide(exif.Sections(esGeneral), ttImageWidth, width);
  UpdateSide(exif.Sections(esGeneral), ttImageHeight, height);
  try {
    UpdateIfThere(xmp, xsExif, QStringLiteral("PixelXDimension"), width);
    UpdateIfThere(xmp, xsExif, QStringLiteral("PixelYDimension"), height);
    UpdateIfThere(xmp, xsTIFF, QStringLiteral("ImageWidth"), width);
    UpdateIfThere(xmp, xsTIFF, QStringLiteral("ImageLength"), height);
  } catch (const EInvalidXMPPacket&) {
    // a packet that does not parse is carried as it is
  }
}

bool RemoveLocation(TExifData& exif, TXMPPacket& xmp) {
  exif.Sections(esGPS).Clear();
  std::vector<TXMPSchema*> schemas;
  try {
    schemas = xmp.Schemas();
  } catch (const EInvalidXMPPacket&) {
  }
  if (xmp.DataToLazyLoad()) {  // still unparsed: it did not parse
    xmp.Clear();
    return false;
  }
  for (TXMPSchema* schema : schemas) {
    QStringList gone;
    for (TXMPProperty* property : *schema) {
      if (IsLocation(*property))
        gone << property->Name();
      else
        RemoveLocationBelow(*property);
    }
    schema->RemoveProperties(gone);
  }
  return true;
}
