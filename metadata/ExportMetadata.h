// ExportMetadata: the metadata edits of a photo exported for the web: the
// sizes it tells brought to a new picture size, and its location taken out.
#pragma once

#include <QSize>

class TExifData;
class TXMPPacket;

// The picture sizes the metadata tells, where it tells them, set to size:
// EXIF PixelXDimension/PixelYDimension and IFD0 ImageWidth/ImageLength, and
// their XMP counterparts (exif:PixelXDimension, exif:PixelYDimension,
// tiff:ImageWidth, tiff:ImageLength). Nothing is added that was not there.
void FollowPictureSize(TExifData& exif, TXMPPacket& xmp, QSize size);

// The location taken out: the EXIF GPS directory (its pointer goes with it
// on saving) and every exif:GPS... property of the XMP packet, at any depth
// (the IPTC location structures hold them too). A packet that cannot be read
// cannot be cleaned: it is emptied, and false says so.
bool RemoveLocation(TExifData& exif, TXMPPacket& xmp);
