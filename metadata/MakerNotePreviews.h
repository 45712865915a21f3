// MakerNotePreviews: the preview pictures that maker notes point at inside
// the EXIF block, found the way the makers' own readers find them.
//
// Known: Nikon's PreviewIFD (JpgFromRawStart and Length, counted from the
// note's own TIFF header), the preview of newer Olympus notes' CameraSettings
// (counted from the note), and the PreviewImageStart and Length of Minolta
// (Konica Minolta) and older Olympus notes (counted from the EXIF block's
// TIFF header). A pointer is taken only when its picture lies inside the
// block and starts as a JPEG does.
#pragma once

#include <QByteArray>
#include <QSize>

#include <functional>
#include <vector>

struct TMakerNotePreview {
  qint64 Start = 0;  // the picture, in the block
  qint64 Length = 0;
  qint64 StartAt = 0;  // where the two pointer values are, in the block
  qint64 LengthAt = 0;
  bool Big = false;  // their byte order
  qint64 Base = 0;   // what Start is counted from, in the block
};

// The previews of the maker note of a TIFF block (the EXIF APP1 data after
// its "Exif" header).
std::vector<TMakerNotePreview> FindMakerNotePreviews(const QByteArray& block);

// Each preview of block made again in its place, where it still is the
// preview that the source's block (old) had: a pointer that now reaches
// other bytes (offsets that count from outside a note that moved) is left
// alone. make answers a JPEG picture of the old one's size in at most the
// old length (empty when it cannot); what it answers is written over the old
// picture (the rest of its space zeroed) and the length set to it. A preview
// it cannot make is zeroed and its pointer set to nothing (start and length
// 0), as the makers' readers accept.
void RemakeMakerNotePreviews(QByteArray& block, const QByteArray& old,
                             const std::function<QByteArray(QSize, qint64)>& make);
