// XMPWrite: the packet in its own fixed layout, and the packet written to a
// file or into a JPEG's segments. Loading is in XMPLoad.cpp, the tree in
// XMPTree.cpp (see XMPInternal.h).
#include "metadata/XMPUtils.h"

#include "metadata/MetadataFile.h"
#include "metadata/XMPInternal.h"

#include <QBuffer>
#include <QHash>

using XMPInternal::WithoutSignature;

namespace {

// XML text: the five special characters as entities, CR as a character
// reference so it survives, and characters XML cannot carry at all dropped.
QString EscapeXML(const QString &Text) {
  QString Out;
  Out.reserve(Text.size());
  for (qsizetype I = 0; I < Text.size(); ++I) {
    const QChar C = Text[I];
    switch (C.unicode()) {
      case '&':
        Out += QLatin1String("&amp;");
        continue;
      case '"':
        Out += QLatin1String("&quot;");
        continue;
      case '\'':
        Out += QLatin1String("&apos;");
        continue;
      case '<':
        Out += QLatin1String("&lt;");
        continue;
      case '>':
        Out += QLatin1String("&gt;");
        continue;
      case '\r':
        Out += QLatin1String("&#xD;");
        continue;
      default:
        break;
    }
    const char16_t U = C.unicode();
    if (U < 0x20 && U != '\t' && U != '\n') continue;
    if (U == 0xFFFE || U == 0xFFFF) continue;
    if (C.isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
      Out += C;
      Out += Text[++I];
      continue;
    }
    if (C.isSurrogate()) continue;
    Out += C;
  }
  return Out;
}

}  // namespace

QByteArray XMPInternal::WithoutSignature(const QByteArray &Bytes) {
  return Bytes.startsWith(XMPSegmentHeader) ? Bytes.mid(XMPSegmentHeader.size()) : Bytes;
}

QByteArray TXMPPacket::RawXML() const {
  if (!FRawXMLCache.isEmpty()) return FRawXMLCache;
  if (FDataToLazyLoad) return WithoutSignature(FLazyBytes);
  FRawXMLCache = Generate();
  return FRawXMLCache;
}

void TXMPPacket::ResetRawXMLCache() { FRawXMLCache.clear(); }

void TXMPPacket::SaveToStream(QIODevice &Stream) const {
  if (FRawXMLCache.isEmpty() && FDataToLazyLoad) {
    WriteRawBytes(Stream, WithoutSignature(FLazyBytes));
    return;
  }
  const QByteArray Bytes = RawXML();
  WriteRawBytes(Stream, Bytes);
  if (!Bytes.endsWith(' ')) WriteByte(Stream, ' ');
}

QByteArray TXMPPacket::SaveToBytes() const {
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  SaveToStream(Buffer);
  return Buffer.data();
}

void TXMPPacket::SaveToFile(const QString &FileName) const { WriteWholeFile(FileName, SaveToBytes()); }

void TXMPPacket::SaveToGraphic(QIODevice &InStream, QIODevice &Dest) const {
  if (!HasJPEGHeader(InStream)) throw EUnsupportedGraphicFormat();
  const qint64 Start = InStream.pos();
  // Where the XMP goes: in place of the first XMP segment, else before the
  // first segment that is neither JFIF nor EXIF.
  std::vector<std::shared_ptr<IFoundJPEGSegment>> XMPSegments;
  qint64 InsertPos = -1;
  {
    auto Parser = JPEGHeader(InStream, TJPEGMarkers::All());
    while (Parser->MoveNext()) {
      auto Segment = Parser->Current();
      if (Segment->MarkerNum() == jmApp1 && Segment->IsXMPBlock(true)) {
        XMPSegments.push_back(Segment);
        if (InsertPos < 0) InsertPos = Segment->Offset();
      } else if (InsertPos < 0 && Segment->MarkerNum() != jmApp0 &&
                 !(Segment->MarkerNum() == jmApp1 && Segment->IsExifBlock(true))) {
        InsertPos = Segment->Offset();
      }
      if (Segment->MarkerNum() == jmSOS) break;
    }
  }
  if (InsertPos < 0) InsertPos = InStream.size();
  // Made before anything is written: a packet too large for a segment
  // raises before anything reaches Dest.
  QByteArray NewSegment;
  if (!Empty()) NewSegment = JPEGSegmentBytes(jmApp1, XMPSegmentHeader + SaveToBytes());
  std::vector<TJPEGSegmentEdit> Edits;
  for (const auto &Old : XMPSegments) {
    if (Old->Offset() == InsertPos && !NewSegment.isEmpty())
      Edits.push_back(TJPEGSegmentEdit::ReplaceInPlace(*Old, NewSegment));
    else
      Edits.push_back(TJPEGSegmentEdit::Remove(TJPEGSegmentSpan::Of(Old)));
  }
  if (!NewSegment.isEmpty() && (XMPSegments.empty() || XMPSegments.front()->Offset() != InsertPos))
    Edits.push_back(TJPEGSegmentEdit::Insert(InsertPos, NewSegment));
  QBuffer OutStream;
  OutStream.open(QIODevice::WriteOnly);
  InStream.seek(Start);
  RewriteJPEGSegments(InStream, OutStream, std::move(Edits));
  WriteRawBytes(Dest, OutStream.data());
}

void TXMPPacket::SaveToGraphic(const QString &FileName) const {
  TReadBuffer In(ReadWholeFile(FileName));
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToGraphic(In, Out);
  WriteWholeFile(FileName, Out.data());
}

// ---------------------------------------------------------------------------
// Generation

namespace {

class TPacketWriter {
 public:
  QString Text;

  void Schema(const TXMPSchema &Schema, const QString &About) {
    Text += QStringLiteral("\t\t<rdf:Description rdf:about=\"%1\" xmlns:%2=\"%3\">\n")
                .arg(EscapeXML(About), PrefixOf(Schema.NamespaceInfo()), EscapeXML(Schema.URI()));
    for (TXMPProperty *Property : Schema) Write(*Property, 3, Schema.NamespaceInfo());
    Text += QLatin1String("\t\t</rdf:Description>\n");
  }

 private:
  QHash<QString, QString> FFallbackPrefixes;

  // A namespace loaded without a prefix (a default namespace) still needs one.
  QString PrefixOf(const TXMPNamespaceInfo &Info) {
    const QString Prefix = Info.Prefix();
    if (!Prefix.isEmpty()) return Prefix;
    QString &Fallback = FFallbackPrefixes[Info.URI()];
    if (Fallback.isEmpty()) Fallback = QStringLiteral("ns%1").arg(FFallbackPrefixes.size());
    return Fallback;
  }

  static QString ContainerName(TXMPPropertyKind Kind) {
    switch (Kind) {
      case xpAltArray:
        return QStringLiteral("rdf:Alt");
      case xpBagArray:
        return QStringLiteral("rdf:Bag");
      case xpSeqArray:
        return QStringLiteral("rdf:Seq");
      default:
        return QStringLiteral("rdf:Description");
    }
  }

  // A property in its parent's namespace is written with the parent's
  // prefix as it is now (Inherited), so a renamed schema prefix reaches it.
  void Write(const TXMPProperty &Property, int Depth, const TXMPNamespaceInfo &Inherited) {
    const QString T(Depth, QLatin1Char('\t'));
    const bool Item = Property.IsArrayItem();
    const TXMPNamespaceInfo &Own = Property.ParentNamespace() ? Inherited : Property.NamespaceInfo();
    const QString Q = Item ? QString() : PrefixOf(Own) + QLatin1Char(':') + Property.Name();
    QString X;
    if (!Item && !Property.ParentNamespace())
      X = QStringLiteral(" xmlns:%1=\"%2\"").arg(PrefixOf(Own), EscapeXML(Own.URI()));
    QString L;
    if (Item && Property.ParentProperty()->Kind() == xpAltArray)
      L = QStringLiteral(" xml:lang=\"%1\"").arg(EscapeXML(Property.Name()));
    if (Item) Text += T + QLatin1String("<rdf:li") + L + QLatin1Char('>');
    if (Property.Kind() == xpSimple) {
      const QString Value = EscapeXML(Property.ReadValue());
      if (Item)
        Text += Value + QLatin1String("</rdf:li>\n");
      else
        Text +=
            T + QLatin1Char('<') + Q + X + QLatin1Char('>') + Value + QLatin1String("</") + Q + QLatin1String(">\n");
      return;
    }
    if (Item)
      Text += QLatin1Char('\n');
    else
      Text += T + QLatin1Char('<') + Q + X + QLatin1String(">\n");
    const QString C = ContainerName(Property.Kind());
    Text += T + QLatin1String("\t<") + C + QLatin1String(">\n");
    for (TXMPProperty *Sub : Property) Write(*Sub, Depth + 2, Own);
    Text += T + QLatin1String("\t</") + C + QLatin1String(">\n");
    Text += T + QLatin1String("</") + (Item ? QStringLiteral("rdf:li") : Q) + QLatin1String(">\n");
  }
};

}  // namespace

QByteArray TXMPPacket::Generate() const {
  TPacketWriter Writer;
  Writer.Text = QStringLiteral(
                    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" MirnExifVersion=\"") +
                QLatin1String(MetadataLibraryVersion) +
                QStringLiteral(
                    "\">\n"
                    "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
  for (const auto &Schema : FSchemas) Writer.Schema(*Schema, FAboutAttributeValue);
  Writer.Text += QStringLiteral("\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ");
  return Writer.Text.toUtf8();
}
