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
QString EscapeXML(const QString &text) {
  QString Out;
  Out.reserve(text.size());
  for (qsizetype I = 0; I < text.size(); ++I) {
    const QChar C = text[I];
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
    if (C.isHighSurrogate() && I + 1 < text.size() && text[I + 1].isLowSurrogate()) {
      Out += C;
      Out += text[++I];
      continue;
    }
    if (C.isSurrogate()) continue;
    Out += C;
  }
  return Out;
}

}  // namespace

QByteArray XMPInternal::WithoutSignature(const QByteArray &bytes) {
  return bytes.startsWith(XMPSegmentHeader) ? bytes.mid(XMPSegmentHeader.size()) : bytes;
}

QByteArray TXMPPacket::RawXML() const {
  if (!FRawXMLCache.isEmpty()) return FRawXMLCache;
  if (FDataToLazyLoad) return WithoutSignature(FLazyBytes);
  FRawXMLCache = Generate();
  return FRawXMLCache;
}

void TXMPPacket::ResetRawXMLCache() { FRawXMLCache.clear(); }

void TXMPPacket::SaveToStream(QIODevice &stream) const {
  if (FRawXMLCache.isEmpty() && FDataToLazyLoad) {
    WriteRawBytes(stream, WithoutSignature(FLazyBytes));
    return;
  }
  const QByteArray Bytes = RawXML();
  WriteRawBytes(stream, Bytes);
  if (!Bytes.endsWith(' ')) WriteByte(stream, ' ');
}

QByteArray TXMPPacket::SaveToBytes() const {
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  SaveToStream(Buffer);
  return Buffer.data();
}

void TXMPPacket::SaveToFile(const QString &fileName) const { WriteWholeFile(fileName, SaveToBytes()); }

void TXMPPacket::SaveToGraphic(QIODevice &inStream, QIODevice &dest) const {
  if (!HasJPEGHeader(inStream)) throw EUnsupportedGraphicFormat();
  const qint64 Start = inStream.pos();
  // Where the XMP goes: in place of the first XMP segment, else before the
  // first segment that is neither JFIF nor EXIF.
  std::vector<std::shared_ptr<IFoundJPEGSegment>> XMPSegments;
  qint64 InsertPos = -1;
  {
    auto Parser = JPEGHeader(inStream, TJPEGMarkers::All());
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
  if (InsertPos < 0) InsertPos = inStream.size();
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
  inStream.seek(Start);
  RewriteJPEGSegments(inStream, OutStream, std::move(Edits));
  WriteRawBytes(dest, OutStream.data());
}

void TXMPPacket::SaveToGraphic(const QString &fileName) const {
  TReadBuffer In(ReadWholeFile(fileName));
  QBuffer Out;
  Out.open(QIODevice::WriteOnly);
  SaveToGraphic(In, Out);
  WriteWholeFile(fileName, Out.data());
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
  void Schema(const TXMPSchema &schema, const QString &about) {
    FDeclared.clear();
    FDeclared.emplace_back(QStringLiteral("x"), QStringLiteral("adobe:ns:meta/"));
    FDeclared.emplace_back(QStringLiteral("rdf"), XMPNamespaceURI(xsRDF));
    FDeclared.emplace_back(QStringLiteral("xml"), QStringLiteral("http://www.w3.org/XML/1998/namespace"));
    FDeclared.emplace_back(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/xmlns/"));
    const size_t Reserved = FDeclared.size();
    PrefixOf(schema.NamespaceInfo());
    for (const TXMPProperty *Property : schema) Declare(*Property, schema.NamespaceInfo());
    Text += QStringLiteral("\t\t<rdf:Description rdf:about=\"%1\"").arg(EscapeXML(about));
    for (size_t I = Reserved; I < FDeclared.size(); ++I)
      Text += QStringLiteral(" xmlns:%1=\"%2\"").arg(FDeclared[I].first, EscapeXML(FDeclared[I].second));
    Text += QLatin1String(">\n");
    for (TXMPProperty *Property : schema) Write(*Property, 3, schema.NamespaceInfo());
    Text += QLatin1String("\t\t</rdf:Description>\n");
  }

 private:
  // Prefix and URI pairs declared on the current rdf:Description, the
  // reserved ones first.
  std::vector<std::pair<QString, QString>> FDeclared;

  // The namespace's own prefix where it is free (or already stands for the
  // same URI); else the prefix the URI already has here, else a new one. A
  // namespace loaded without a prefix (a default namespace) gets one too.
  QString PrefixOf(const TXMPNamespaceInfo &info) {
    const QString Wanted = info.Prefix(), URI = info.URI();
    const auto Bound = [&](const QString &prefix) {
      return std::find_if(FDeclared.begin(), FDeclared.end(), [&](const auto &d) { return d.first == prefix; });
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

  void Declare(const TXMPProperty &property, const TXMPNamespaceInfo &inherited) {
    const TXMPNamespaceInfo &Own = OwnNamespace(property, inherited);
    if (!property.IsArrayItem()) PrefixOf(Own);
    for (const TXMPProperty *Sub : property) Declare(*Sub, Own);
  }

  static const TXMPNamespaceInfo &OwnNamespace(const TXMPProperty &property, const TXMPNamespaceInfo &inherited) {
    return property.ParentNamespace() ? inherited : property.NamespaceInfo();
  }

  static QString ContainerName(TXMPPropertyKind kind) {
    switch (kind) {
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
  // prefix as it is now (inherited), so a renamed schema prefix reaches it.
  void Write(const TXMPProperty &property, int depth, const TXMPNamespaceInfo &inherited) {
    const QString T(depth, QLatin1Char('\t'));
    const bool Item = property.IsArrayItem();
    const TXMPNamespaceInfo &Own = OwnNamespace(property, inherited);
    const QString Q = Item ? QString() : PrefixOf(Own) + QLatin1Char(':') + property.Name();
    QString L;
    if (Item && property.ParentProperty()->Kind() == xpAltArray)
      L = QStringLiteral(" xml:lang=\"%1\"").arg(EscapeXML(property.Name()));
    if (Item) Text += T + QLatin1String("<rdf:li") + L + QLatin1Char('>');
    if (property.Kind() == xpSimple) {
      const QString Value = EscapeXML(property.ReadValue());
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
    const QString C = ContainerName(property.Kind());
    Text += T + QLatin1String("\t<") + C + QLatin1String(">\n");
    for (TXMPProperty *Sub : property) Write(*Sub, depth + 2, Own);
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
