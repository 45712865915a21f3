// PictureFormats: the registry of the picture formats the program reads,
// one row each, the matching of a file to its row, and the classification of
// any file as a photo, a picture the program cannot stamp, or another file.
//
// A file is matched by its first bytes; one that no row recognises (a damaged
// photo, say) by its extension, and one with neither by the first row, so that
// it still gets that format's reasons for failing. A new format is a new row
// with its container and codec.
#pragma once

#include <QByteArrayView>
#include <QFlags>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "formats/PictureCodec.h"
#include "formats/PictureContainer.h"

class QIODevice;

// What a format can write: its metadata around a picture it encoded, and a
// region of its coded picture edited in place.
enum TPictureWrite { pwPicture = 0x1, pwInPlace = 0x2 };
Q_DECLARE_FLAGS(TPictureWrites, TPictureWrite)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPictureWrites)

struct TPictureFormat {
  QString Name;
  // Whether a file's first bytes (kSniffBytes of them, fewer in a shorter file) are this format's.
  std::function<bool(QByteArrayView head)> Sniff;
  QStringList Extensions;  // without the dot, in the order the search looks for them
  std::function<std::unique_ptr<IPictureContainer>()> MakeContainer;
  std::function<std::unique_ptr<IPictureCodec>()> MakeCodec;
  TPictureWrites Writes;
  // Whether a file of the format is a whole picture (not one cut short).
  std::function<bool(QIODevice& file)> IsWhole;
  // The extension a stamped file of a photo with this one gets.
  std::function<QString(const QString& extension)> OutputExtension;
};

constexpr int kSniffBytes = 16;

// The rows, in the order a search looks for their extensions.
const std::vector<TPictureFormat>& PictureFormats();
// The JPEG row (the first): the format other photos may be written in.
const TPictureFormat& JPEGPictureFormat();
// The extensions photos are searched by: every row's, in row order.
QStringList PhotoExtensions();
// The row of the file at path, by its first bytes, else by its extension.
const TPictureFormat& PictureFormatOf(const QString& path);
// The same for an open file (read from its start; left at its start) named name.
const TPictureFormat& PictureFormatOf(QIODevice& file, const QString& name);
// The row of a file name's extension alone (the first row when none has it).
const TPictureFormat& PictureFormatNamed(const QString& name);
// What a file is to the program: a photo of a row, a picture it knows but
// cannot stamp (with why, in the user's words), or another file (neither set).
// RAW photos are told first, by their telling first bytes or their extension:
// most of them are TIFF-structured, which a row would take for its own. Then
// the rows' first bytes, the other pictures' first bytes, and last a row's
// extension: a photo whose header is damaged still fails as that row's photo.
struct TFileKind {
  const TPictureFormat* Format = nullptr;
  QString Unsupported;
  bool IsPhoto() const { return Format != nullptr; }
  bool IsPicture() const { return Format != nullptr || !Unsupported.isEmpty(); }
};
// The first bytes classification looks at (the rows' sniffs see kSniffBytes of them).
constexpr int kClassifyBytes = 32;
TFileKind ClassifyFile(QByteArrayView head, const QString& name);
// The same for an open file (read from its start; left at its start) and for
// the file at path (one that cannot be opened by its extension alone).
TFileKind ClassifyFile(QIODevice& file, const QString& name);
TFileKind ClassifyFile(const QString& path);
// The row of the photo at path, as ClassifyFile finds it (the first row for
// another file); a picture the program cannot stamp throws why.
const TPictureFormat& PhotoFormatOf(const QString& path);
// The place of the name's extension in PhotoExtensions(); -1 when it has none of them.
qsizetype PhotoExtensionIndex(const QString& name);

// Whether the file at path, or the open file named name, is a whole picture of its format.
bool IsWholePictureFile(const QString& path);
bool IsWholePicture(QIODevice& file, const QString& name);
// The name a stamped file of a photo of this name gets: the photo's, with
// its row's output extension.
QString OutputFileName(const QString& name);
