// StampMark: the mark a stamped photo carries in its description, so that a
// later run (and the preview) can tell it was stamped already.
#pragma once

#include <QString>

class IPictureContainer;
class TXMPPacket;

// The description after the mark: "(stamped)" for a blank one, d + " (stamped)"
// unless the trimmed text d already holds " (stamped)", else unchanged.
QString MarkedDescription(const QString& description);
// Whether the photo carries the mark of an earlier run: in its EXIF
// description or, where another program dropped or rewrote the EXIF block,
// in the XMP packet's copy of it.
bool CarriesMark(IPictureContainer& image);
// The XMP packet's dc:description (its default language), empty when the
// packet has none or cannot be read.
QString XMPDescription(TXMPPacket& packet);
