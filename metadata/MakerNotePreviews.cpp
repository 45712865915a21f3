// MakerNotePreviews: a few plain reads of TIFF directories, enough to find a
// maker note's preview pointers; every read is bounded by the block.
#include "metadata/MakerNotePreviews.h"

#include "platform/JPEGStrips.h"

#include <algorithm>
#include <cstring>

namespace {

class TReader {
 public:
  TReader(const QByteArray& b, bool big) : FB(b), FBig(big) {}
  bool In(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= FB.size(); }
  quint16 U16(qint64 at) const {
    if (!In(at, 2)) return 0;
    const auto* p = reinterpret_cast<const uchar*>(FB.constData()) + at;
    return FBig ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]);
  }
  quint32 U32(qint64 at) const {
    if (!In(at, 4)) return 0;
    const auto* p = reinterpret_cast<const uchar*>(FB.constData()) + at;
    return FBig ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
  }
  // The entry of tag in the directory at ifd; -1 when none.
  qint64 Entry(qint64 ifd, quint16 tag) const {
    const int count = U16(ifd);
    if (!In(ifd, 2 + 12 * qint64(count))) return -1;
    for (int i = 0; i < count; ++i)
      if (U16(ifd + 2 + 12 * qint64(i)) == tag) return ifd + 2 + 12 * qint64(i);
    return -1;
  }
  bool Big() const { return FBig; }

 private:
  const QByteArray& FB;
  bool FBig;
};

bool ByteOrder(const QByteArray& b, qint64 at, bool& big) {
  if (at < 0 || at + 2 > b.size()) return false;
  const QByteArray order = b.mid(at, 2);
  if (order != "II" && order != "MM") return false;
  big = order == "MM";
  return true;
}

// A start/length pair of the directory at ifd, checked against the block.
void AddPair(const QByteArray& block, const TReader& r, qint64 ifd, qint64 base, quint16 startTag, quint16 lengthTag,
             std::vector<TMakerNotePreview>& found) {
  const qint64 s = r.Entry(ifd, startTag), l = r.Entry(ifd, lengthTag);
  if (s < 0 || l < 0 || r.U32(s + 4) != 1 || r.U32(l + 4) != 1) return;
  TMakerNotePreview p;
  p.Base = base;
  p.Start = base + r.U32(s + 8);
  p.Length = r.U32(l + 8);
  p.StartAt = s + 8;
  p.LengthAt = l + 8;
  p.Big = r.Big();
  if (p.Length < 4 || !r.In(p.Start, p.Length) || block.mid(p.Start, 2) != QByteArray("\xFF\xD8", 2)) return;
  found.push_back(p);
}

void PutU32(QByteArray& b, qint64 at, quint32 v, bool big) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (big ? 24 - 8 * i : 8 * i));
}

}  // namespace

std::vector<TMakerNotePreview> FindMakerNotePreviews(const QByteArray& block) {
  std::vector<TMakerNotePreview> found;
  bool big = false;
  if (!ByteOrder(block, 0, big)) return found;
  const TReader tiff(block, big);
  const qint64 exifEntry = tiff.Entry(tiff.U32(4), 0x8769);
  if (exifEntry < 0) return found;
  const qint64 note = tiff.Entry(tiff.U32(exifEntry + 8), 0x927C);
  if (note < 0) return found;
  const qint64 at = tiff.U32(note + 8), size = tiff.U32(note + 4);
  if (size < 12 || !tiff.In(at, size)) return found;
  const QByteArray head = block.mid(at, 10);
  if (head.startsWith(QByteArray("Nikon\0\x02", 7))) {
    // Its own TIFF header 10 bytes in; the PreviewIFD is counted from it.
    bool nikonBig = false;
    if (!ByteOrder(block, at + 10, nikonBig)) return found;
    const TReader nikon(block, nikonBig);
    const qint64 base = at + 10;
    const qint64 previewEntry = nikon.Entry(base + nikon.U32(base + 4), 0x0011);
    if (previewEntry >= 0) AddPair(block, nikon, base + nikon.U32(previewEntry + 8), base, 0x0201, 0x0202, found);
  } else if (head.startsWith(QByteArray("OLYMPUS\0", 8))) {
    // The newer notes: their own byte order, offsets counted from the note;
    // the preview in the CameraSettings directory.
    bool olympusBig = false;
    if (!ByteOrder(block, at + 8, olympusBig)) return found;
    const TReader olympus(block, olympusBig);
    const qint64 settingsEntry = olympus.Entry(at + 12, 0x2020);
    if (settingsEntry >= 0) AddPair(block, olympus, at + olympus.U32(settingsEntry + 8), at, 0x0101, 0x0102, found);
  } else if (head.startsWith(QByteArray("OLYMP\0", 6))) {
    AddPair(block, tiff, at + 8, 0, 0x0088, 0x0089, found);
  } else if (!head.startsWith("OLYMPUS") && !head.startsWith("Nikon")) {
    // A note that is a directory from its first byte (Minolta and Konica
    // Minolta among them); only these two tags are looked at.
    AddPair(block, tiff, at, 0, 0x0088, 0x0089, found);
  }
  return found;
}

void RemakeMakerNotePreviews(QByteArray& block, const QByteArray& old,
                             const std::function<QByteArray(QSize, qint64)>& make) {
  std::vector<QByteArray> oldPreviews;
  for (const TMakerNotePreview& p : FindMakerNotePreviews(old)) oldPreviews.push_back(old.mid(p.Start, p.Length));
  for (const TMakerNotePreview& p : FindMakerNotePreviews(block)) {
    if (std::find(oldPreviews.begin(), oldPreviews.end(), block.mid(p.Start, p.Length)) == oldPreviews.end()) continue;
    QByteArray made;
    try {
      const TJPEGFrameInfo frame = ReadJPEGFrame(QByteArrayView(block).sliced(p.Start, p.Length));
      made = make(QSize(frame.Width, frame.Height), p.Length);
    } catch (const EJPEGError&) {
      // an oldPreviews preview that cannot be read is not made again
    }
    if (made.size() > p.Length) made.clear();
    char* data = block.data();
    std::memset(data + p.Start, 0, size_t(p.Length));
    if (!made.isEmpty()) std::memcpy(data + p.Start, made.constData(), size_t(made.size()));
    PutU32(block, p.LengthAt, quint32(made.size()), p.Big);
    if (made.isEmpty()) PutU32(block, p.StartAt, 0, p.Big);
  }
}
