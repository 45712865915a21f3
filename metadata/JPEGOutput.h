// JPEGOutput: what a photo is written with around its compressed picture.
//
// A JPEG file is taken apart into its header segments (every APPn and COM
// segment before the first scan), its picture (tables, frame, scans and the
// EOI of the main image) and its trailer (what follows that EOI: the other
// pictures of a multi-picture file, or anything else a camera put there).
// A save writes SOI, the header segments built here, the picture, and the
// trailer. The header segments come from the metadata objects (JFIF, EXIF,
// XMP, Photoshop, ICC) and from the file the metadata came from, in that
// file's order: whatever a new picture does not make wrong is carried as it
// was, and the MPF index is pointed at the pictures where they now lie.
//
// Dropped with a new picture, because they describe the old compressed data:
// the thumbnail inside the JFIF header, the Adobe APP14 colour transform, and
// an MPF index (with its pictures) whose entries do not point at pictures.
// JFXX thumbnail segments are kept, right after the JFIF header.
#pragma once

#include "metadata/Exif.h"
#include "metadata/IPTC.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/BaseUtils.h"

#include <QByteArray>
#include <QSize>

#include <functional>
#include <utility>
#include <vector>

// A JPEG file held in memory, taken apart.
struct TJPEGFileParts {
  QByteArray Bytes;  // the whole file (shared, not copied)
  // Every APPn and COM segment before the first scan, in file order.
  std::vector<TJPEGSegmentSpan> Header;
  // The picture without SOI and header segments, as ranges of Bytes.
  std::vector<std::pair<qint64, qint64>> Picture;
  // Just after the main picture's EOI (the end of Bytes without one).
  qint64 PictureEnd = 0;

  qint64 PictureSize() const;
  QByteArray Trailer() const { return Bytes.mid(PictureEnd); }
};

// Raises the segment parser's errors for bytes that are no JPEG stream.
// Without findTrailer the picture is taken to end with the bytes (as an
// encoder's output does), which spares a walk through the scan data.
TJPEGFileParts SplitJPEGFile(const QByteArray& jpeg, bool findTrailer = true);

// What goes around the picture: SOI and Segments in this order before it,
// Trailer after it.
struct TJPEGOutput {
  std::vector<QByteArray> Segments;  // whole segments: marker, length, data
  QByteArray Trailer;
  qint64 HeaderSize() const;  // SOI and the segments
};

// Where the segments come from.
struct TJPEGOutputSources {
  TExifData* Exif = nullptr;
  TXMPPacket* XMP = nullptr;
  TIPTCData* IPTC = nullptr;
  QByteArray ICCProfile;
  // The file the other segments come from, or null for none.
  const TJPEGFileParts* Source = nullptr;
  // The picture is not Source's own: what describes the old one goes.
  bool NewPicture = true;
  // Every segment of Source that is still right is carried, with the
  // trailer; without, only the JFIF density is taken from it.
  bool CarryAll = true;
  // The picture's size in pixels (EXIF pixel dimensions), and the picture
  // itself for a thumbnail that has to be made afresh (may be null).
  int Width = 0;
  int Height = 0;
  const TJPEGImage* Picture = nullptr;
  // Makes a preview of the new picture: a JPEG picture of the size in at
  // most maxBytes (0: any), empty when it cannot. Given, the previews of the
  // old picture are made again with it (see LargestPreview below); null
  // keeps them as they are.
  std::function<QByteArray(QSize size, qint64 maxBytes)> Previews;
};

// The previews made again with a new picture (TJPEGOutputSources::Previews):
// the EXIF thumbnail (an uncompressed one becomes a JPEG one of its size), the MPF large
// thumbnails at their size (in a file whose XMP lays its secondary pictures
// out by length, a GContainer, each in exactly its old length, so that every
// length and place the XMP gives stays right) and maker-note previews where
// the new one fits the old one's place (else they are removed). Every other
// MPF picture (HDR gain maps, the other views of a multi-view file, pictures
// of no known type) is kept as it is. A preview that cannot be made is kept.
//
// The largest of these previews in a file: the size a reduced copy of the
// new picture must cover. Empty when it has none.
QSize LargestPreview(const TJPEGFileParts& source, const TExifData* exif);

// The segments and trailer for a picture of pictureSize bytes (without SOI
// and header segments); a size below 0 means that nothing may follow the
// picture, so an MPF index goes with its pictures. The metadata objects are brought up to date as
// their segments are made (EXIF pixel dimensions and pointer tags, an XMP
// pointer to extended XMP that cannot go along). Raises EMetadataTooLarge
// when a segment cannot be made to fit.
TJPEGOutput BuildJPEGOutput(const TJPEGOutputSources& sources, qint64 pictureSize);

// Whether a JPEG file is whole, as a cheap check of one written before: the
// segments up to the first scan well formed with a frame before it, the main
// picture's EOI after its scans, and each further picture that its MPF index
// lists inside the file. A file cut short anywhere fails; the scan data
// itself is not decoded. The stream is read from its start.
bool IsWholeJPEG(QIODevice& stream);
bool IsWholeJPEG(const QByteArray& bytes);
// The same of the regular file at path; anything else, or a file that cannot
// be read, is not whole.
bool IsWholeJPEGFile(const QString& path);

// The JFIF density: the unit (0 none, 1 per inch, 2 per centimetre) and the
// horizontal and vertical density (or pixel aspect ratio without a unit).
struct TJFIFDensity {
  quint8 Unit = 0;
  quint16 X = 1;
  quint16 Y = 1;
  bool operator==(const TJFIFDensity&) const = default;
};
// The density of a JFIF APP0 segment's data; false when it is none.
bool ReadJFIFDensity(const QByteArray& segmentData, TJFIFDensity& density);
