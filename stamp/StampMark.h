// StampMark: the mark a stamped photo carries, so that a later run (and the
// preview) can tell it was stamped already: the program's own XMP property
// corvalen:Stamped, or (as every earlier version wrote it) " (stamped)" after
// its description. Either is found, whichever the settings write.
#pragma once

#include <QString>

class IPictureContainer;
class TXMPPacket;

// The description after the mark: "(stamped)" for a blank one, d + " (stamped)"
// unless the trimmed text d already holds " (stamped)", else unchanged.
QString MarkedDescription(const QString& description);
// Whether the photo carries the mark of an earlier run: corvalen:Stamped in
// its XMP packet, or the description mark in its EXIF description or, where
// another program dropped or rewrote the EXIF block, in the XMP packet's copy
// of it.
bool CarriesMark(IPictureContainer& image);
// Sets corvalen:Stamped in the packet, making one where there is none.
// Raises when the packet cannot be read (its bytes would otherwise be
// written back without the mark).
void AddXMPMark(TXMPPacket& packet);
// Whether the packet is none or one that reads, so that it can take the mark.
bool TakesXMPMark(TXMPPacket& packet);
// The XMP packet's dc:description (its default language), empty when the
// packet has none or cannot be read.
QString XMPDescription(TXMPPacket& packet);
