// Small JPEG photos built in the tests: segments, Photoshop resources, IPTC
// datasets, JFIF headers and EXIF blocks, a multi-picture file with its MPF
// index, extended XMP in chunks, an uncompressed EXIF thumbnail; and a
// reader of header segments and MPF indexes independent of the library.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QList>

#include <utility>
#include <vector>

#include "metadata/container/BaseUtils.h"
#include "platform/JPEGImage.h"
#include "tests/support/TiffBuilder.h"

namespace fixtures {

inline QByteArray BE16(unsigned v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); }
inline QByteArray BE32(quint32 v) { return BE16(v >> 16) + BE16(v & 0xFFFF); }

inline QByteArray Segment(int marker, const QByteArray& data) {
  return QByteArray(1, char(0xFF)) + char(marker) + BE16(unsigned(data.size()) + 2) + data;
}

inline QByteArray Resource(int type, const QByteArray& data) {
  QByteArray b = "8BIM" + BE16(unsigned(type)) + QByteArray(2, '\0') + BE32(quint32(data.size())) + data;
  return data.size() & 1 ? b + '\0' : b;
}

inline QByteArray Dataset(int record, int id, const QByteArray& data) {
  return QByteArray(1, 0x1C) + char(record) + char(id) + BE16(unsigned(data.size())) + data;
}

inline QByteArray MD5(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

inline QImage Picture(int w, int h, QRgb tint = qRgb(40, 90, 200)) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, qBlue(tint)));
  return image;
}

// A JPEG of its own picture with these header segments (instead of the
// encoder's JFIF header) and these bytes after its EOI.
inline QByteArray Photo(const QList<QByteArray>& segments, const QByteArray& trailer = {}, int w = 48, int h = 32) {
  const QByteArray fresh = EncodeJPEG(Picture(w, h), 85);
  const int app0 = 4 + ((quint8(fresh[4]) << 8) | quint8(fresh[5]));
  QByteArray out = fresh.left(2);
  for (const QByteArray& s : segments) out += s;
  return out + fresh.mid(app0) + trailer;
}

inline QByteArray Exif(const TTiffLayout& layout) { return Segment(0xE1, QByteArray("Exif\0\0", 6) + layout.Build()); }

// A plain EXIF block: IFD0 with make, model, orientation and a resolution,
// and an EXIF sub-directory with the exposure time.
inline TTiffLayout PlainExif(bool big = false) {
  TTiffLayout t(big);
  t.Ascii(0, ttMake, "Maker");
  t.Ascii(0, ttModel, "Model One");
  t.Add(0, ttOrientation, dtWord, 1, t.U16({1}));
  t.Add(0, ttXResolution, dtLongWordFraction, 1, t.Rat({{72, 1}}));
  t.Add(0, ttYResolution, dtLongWordFraction, 1, t.Rat({{72, 1}}));
  t.Add(0, ttResolutionUnit, dtWord, 1, t.U16({2}));
  const int exif = t.AddDir();
  t.Pointer(0, ttExifOffset, exif);
  t.Add(exif, ttExposureTime, dtLongWordFraction, 1, t.Rat({{1, 125}}));
  return t;
}

inline QByteArray JFIF(int unit, int x, int y, int minor = 1, const QByteArray& thumbnail = {}, int tw = 0,
                       int th = 0) {
  return Segment(0xE0, QByteArray("JFIF\0\1", 6) + char(minor) + char(unit) + BE16(unsigned(x)) + BE16(unsigned(y)) +
                           char(tw) + char(th) + thumbnail);
}

struct TSeg {
  int Marker;
  QByteArray Data;
  qsizetype Start;  // of the marker
};

// The header segments up to the first scan, read independently of the code under test.
inline std::vector<TSeg> Header(const QByteArray& b) {
  std::vector<TSeg> out;
  qsizetype pos = 2;
  while (pos + 4 <= b.size() && quint8(b[pos]) == 0xFF && quint8(b[pos + 1]) != 0xDA) {
    const qsizetype len = (quint8(b[pos + 2]) << 8) | quint8(b[pos + 3]);
    out.push_back({quint8(b[pos + 1]), b.mid(pos + 4, len - 2), pos});
    pos += 2 + len;
  }
  return out;
}

inline const TSeg* Find(const std::vector<TSeg>& h, int marker, const QByteArray& start) {
  for (const TSeg& s : h)
    if (s.Marker == marker && s.Data.startsWith(start)) return &s;
  return nullptr;
}

// A multi-picture file: the main picture whose MPF index (after its EXIF
// segment) lists it and two further pictures, which follow its EOI.
struct TMultiPicture {
  QByteArray File;
  QList<QByteArray> Others;
};

inline QByteArray MPFIndex(bool big, quint32 mainSize, const std::vector<std::pair<quint32, quint32>>& others) {
  TTiffLayout t(big);
  const unsigned count = unsigned(others.size() + 1);
  t.Add(0, 0xB000, dtUndefined, 4, "0100");
  t.Add(0, 0xB001, dtLongWord, 1, t.U32({count}));
  QByteArray entries = t.U32({0x20030000u, mainSize, 0}) + t.U16({0, 0});
  for (auto [size, offset] : others) entries += t.U32({0x00010001u, size, offset}) + t.U16({0, 0});
  t.Add(0, 0xB002, dtUndefined, 16 * count, entries);
  return QByteArray("MPF\0", 4) + t.Build();
}

inline TMultiPicture MultiPicture(bool big, bool brokenOffset = false) {
  TMultiPicture m;
  m.Others = {EncodeJPEG(Picture(16, 12, qRgb(0, 0, 10)), 70), EncodeJPEG(Picture(24, 16, qRgb(0, 0, 250)), 70)};
  const QByteArray exif = Exif(PlainExif());
  // Built once to learn the sizes, then again with the offsets.
  QByteArray file = Photo({JFIF(1, 72, 72), exif, Segment(0xE2, MPFIndex(big, 0, {{0, 0}, {0, 0}}))});
  const qsizetype mainSize = file.size();
  const qsizetype tiffStart = 2 + 18 + exif.size() + 4 + 4;  // SOI, JFIF, EXIF, the MPF marker and length, "MPF" 00
  const quint32 first = quint32(mainSize - tiffStart), second = first + quint32(m.Others[0].size());
  const QByteArray index = MPFIndex(
      big, quint32(mainSize),
      {{quint32(m.Others[0].size()), first}, {quint32(m.Others[1].size()), brokenOffset ? second + 100000 : second}});
  m.File = Photo({JFIF(1, 72, 72), exif, Segment(0xE2, index)}, m.Others[0] + m.Others[1]);
  return m;
}

// The pictures an MPF index points at, read as a reader would.
struct TMPFRead {
  bool Found = false;
  quint32 MainSize = 0;
  QList<QByteArray> Others;
};
inline TMPFRead ReadMPF(const QByteArray& file) {
  TMPFRead r;
  const std::vector<TSeg> header = Header(file);
  const TSeg* seg = Find(header, 0xE2, QByteArray("MPF\0", 4));
  if (!seg) return r;
  const QByteArray d = seg->Data;
  const qsizetype tiff = seg->Start + 4 + 4;
  const bool big = d.mid(4, 2) == "MM";
  auto u = [&](qsizetype at, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v |= quint32(quint8(d[at + i])) << (big ? 8 * (n - 1 - i) : 8 * i);
    return v;
  };
  const qsizetype ifd = 4 + u(8, 4);
  quint32 count = 0, entries = 0;
  for (quint32 i = 0; i < u(ifd, 2); ++i) {
    const qsizetype e = ifd + 2 + 12 * i;
    if (u(e, 2) == 0xB001) count = u(e + 8, 4);
    if (u(e, 2) == 0xB002) entries = 4 + u(e + 8, 4);
  }
  r.Found = count > 0;
  r.MainSize = u(entries + 4, 4);
  for (quint32 i = 1; i < count; ++i)
    r.Others << file.mid(tiff + u(entries + 16 * i + 8, 4), u(entries + 16 * i + 4, 4));
  return r;
}

inline qsizetype MainPictureEnd(const QByteArray& file) { return file.indexOf(QByteArray("\xFF\xD9", 2)) + 2; }

inline const QByteArray XMPExtension("http://ns.adobe.com/xmp/extension/\0", 35);

inline QByteArray MainPacket(const QByteArray& guid) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
         " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" +
         guid +
         "\"><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">old</rdf:li></rdf:Alt></dc:description>"
         "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

inline QByteArray ExtendedPacket(int size) {
  QByteArray history(size, 'h');
  for (int i = 0; i < size; i += 97) history[i] = ' ';
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">"
         "<photoshop:History>" +
         history + "</photoshop:History></rdf:Description></rdf:RDF></x:xmpmeta>";
}

inline QList<QByteArray> Chunks(const QByteArray& guid, const QByteArray& packet, int chunk) {
  QList<QByteArray> out;
  for (int at = 0; at < packet.size(); at += chunk)
    out << Segment(0xE1,
                   XMPExtension + guid + BE32(quint32(packet.size())) + BE32(quint32(at)) + packet.mid(at, chunk));
  return out;
}

// An EXIF block whose IFD1 is an uncompressed RGB thumbnail in two strips.
// Padding (a user comment) makes the TIFF block that many bytes larger.
inline QByteArray StripThumbnailExif(int w, int h, int padding = 0) {
  TTiffLayout t = PlainExif();
  if (padding > 0) t.Add(1, ttUserComment, dtUndefined, quint32(padding), QByteArray(padding, 'p'));
  const int ifd1 = t.AddDir();
  t.nextOfFirst = ifd1;
  const int rows = (h + 1) / 2;
  const quint32 first = quint32(w * rows * 3), second = quint32(w * (h - rows) * 3);
  t.Add(ifd1, ttImageWidth, dtWord, 1, t.U16({unsigned(w)}));
  t.Add(ifd1, ttImageHeight, dtWord, 1, t.U16({unsigned(h)}));
  t.Add(ifd1, ttBitsPerSample, dtWord, 3, t.U16({8, 8, 8}));
  t.Add(ifd1, ttCompression, dtWord, 1, t.U16({1}));
  t.Add(ifd1, ttPhotometricInterp, dtWord, 1, t.U16({2}));
  t.Add(ifd1, ttSamplesPerPixel, dtWord, 1, t.U16({3}));
  t.Add(ifd1, ttRowsPerStrip, dtWord, 1, t.U16({unsigned(rows)}));
  t.Add(ifd1, ttStripByteCounts, dtLongWord, 2, t.U32({first, second}));
  t.Add(ifd1, ttStripOffsets, dtLongWord, 2, t.U32({0, 0}));
  QByteArray strips(qsizetype(first + second), '\0');
  for (qsizetype i = 0; i < strips.size(); ++i) strips[i] = char(i * 7 + 3);
  // The strips follow everything else.
  const quint32 at = t.TrailerOffset();
  for (auto& e : t.dirs[size_t(ifd1)])
    if (e.id == ttStripOffsets) e.value = t.U32({at, at + first});
  t.trailer = strips;
  return Segment(0xE1, QByteArray("Exif\0\0", 6) + t.Build());
}

// A photo whose strip thumbnail (160 x 120) fills its EXIF segment so nearly
// that the block no longer fits once a description is added.
inline QByteArray PhotoWithFullStripThumbnail() {
  const int unpadded = int(StripThumbnailExif(160, 120).size()) - 4 - 6;
  return Photo({JFIF(1, 72, 72), StripThumbnailExif(160, 120, 65520 - unpadded - 12)});
}

}  // namespace fixtures
