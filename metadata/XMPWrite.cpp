// XMPWrite: the packet in its own fixed layout, and the packet written to a
// file or into a JPEG's segments. Loading is in XMPLoad.cpp, the tree in
// XMPTree.cpp (see XMPInternal.h).
#include "metadata/XMPUtils.h"

#include "metadata/MetadataFile.h"
#include "metadata/XMPInternal.h"

#include <QBuffer>

#include <algorithm>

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

  // Every namespace the schema's properties use is declared on their
  // rdf:Description: some readers take a declaration on a nested element
  // for broken markup.
  void Schema(const TXMPSchema &Schema, const QString &About) {
    FDeclared.clear();
    FDeclared.emplace_back(QStringLiteral("x"), QStringLiteral("adobe:ns:meta/"));
    FDeclared.emplace_back(QStringLiteral("rdf"), XMPNamespaceURI(xsRDF));
    FDeclared.emplace_back(QStringLiteral("xml"), QStringLiteral("http://www.w3.org/XML/1998/namespace"));
    FDeclared.emplace_back(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/xmlns/"));
    const size_t Reserved = FDeclared.size();
    PrefixOf(Schema.NamespaceInfo());
    for (const TXMPProperty *Property : Schema) Declare(*Property, Schema.NamespaceInfo());
    Text += QStringLiteral("\t\t<rdf:Description rdf:about=\"%1\"").arg(EscapeXML(About));
    for (size_t I = Reserved; I < FDeclared.size(); ++I)
      Text += QStringLiteral(" xmlns:%1=\"%2\"").arg(FDeclared[I].first, EscapeXML(FDeclared[I].second));
    Text += QLatin1String(">\n");
    for (TXMPProperty *Property : Schema) Write(*Property, 3, Schema.NamespaceInfo());
    Text += QLatin1String("\t\t</rdf:Description>\n");
  }

 private:
  // Prefix and URI pairs declared on the current rdf:Description, the
  // reserved ones first.
  std::vector<std::pair<QString, QString>> FDeclared;

  // The namespace's own prefix where it is free (or already stands for the
  // same URI); else the prefix the URI already has here, else a new one. A
  // namespace loaded without a prefix (a default namespace) gets one too.
  QString PrefixOf(const TXMPNamespaceInfo &Info) {
    const QString Wanted = Info.Prefix(), URI = Info.URI();
    const auto Bound = [&](const QString &Prefix) {
      return std::find_if(FDeclared.begin(), FDeclared.end(), [&](const auto &D) { return D.first == Prefix; });
    };
    auto It = Wanted.isEmpty() ? FDeclared.end() : Bound(Wanted);
    if (!Wanted.isEmpty() && It == FDeclared.end()) {
      FDeclared.emplace_back(Wanted, URI);
      return Wanted;
    }
    if (It != FDeclared.end() && XMPInternal::CompareURIs(It->second, URI) == 0) return Wanted;
    for (const auto &D : FDeclared)
      if (XMPInternal::CompareURIs(D.second, URI) == 0) return D.first;
    QString Fresh;
    for (int N = 1; Fresh.isEmpty() || Bound(Fresh) != FDeclared.end(); ++N) Fresh = QStringLiteral("ns%1").arg(N);
    FDeclared.emplace_back(Fresh, URI);
    return Fresh;
  }

  void Declare(const TXMPProperty &Property, const TXMPNamespaceInfo &Inherited) {
    const TXMPNamespaceInfo &Own = OwnNamespace(Property, Inherited);
    if (!Property.IsArrayItem()) PrefixOf(Own);
    for (const TXMPProperty *Sub : Property) Declare(*Sub, Own);
  }

  static const TXMPNamespaceInfo &OwnNamespace(const TXMPProperty &Property, const TXMPNamespaceInfo &Inherited) {
    return Property.ParentNamespace() ? Inherited : Property.NamespaceInfo();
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
    const TXMPNamespaceInfo &Own = OwnNamespace(Property, Inherited);
    const QString Q = Item ? QString() : PrefixOf(Own) + QLatin1Char(':') + Property.Name();
    QString L;
    if (Item && Property.ParentProperty()->Kind() == xpAltArray)
      L = QStringLiteral(" xml:lang=\"%1\"").arg(EscapeXML(Property.Name()));
    if (Item) Text += T + QLatin1String("<rdf:li") + L + QLatin1Char('>');
    if (Property.Kind() == xpSimple) {
      const QString Value = EscapeXML(Property.ReadValue());
      if (Item)
        Text += Value + QLatin1String("</rdf:li>\n");
      else
        Text += T + QLatin1Char('<') + Q + QLatin1Char('>') + Value + QLatin1String("</") + Q + QLatin1String(">\n");
      return;
    }
    if (Item)
      Text += QLatin1Char('\n');
    else
      Text += T + QLatin1Char('<') + Q + QLatin1String(">\n");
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
