// XMPLoad: loading a packet. RDF/XML goes through the pre-scan
// (XMPScan.cpp) and the DOM into the tree of XMPTree.cpp; packets are found in
// JPEG, PSD and TIFF files. Writing is in XMPWrite.cpp (see XMPInternal.h).
#include "metadata/XMPUtils.h"

#include "metadata/MetadataFile.h"
#include "metadata/XMPInternal.h"
#include "metadata/container/TiffUtils.h"

#include <QDomDocument>

#include <algorithm>

using XMPInternal::IsNCName;
using XMPInternal::PassesPreScan;
using XMPInternal::WithoutSignature;

namespace {

const QString RDFNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString XMLNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString XMLNSNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

// Properties nested deeper than this make the packet invalid. The generated
// layout takes at most two elements per level, so whatever loads can be
// written and read back within the element limit.
constexpr int MaxPropertyDepth = 128;
// Thrown by the loader for a packet it refuses half-way.
struct TRefused {};

bool IsNamespaceDeclaration(const QDomNode &Attr) {
  return Attr.nodeName() == QLatin1String("xmlns") || Attr.prefix() == QLatin1String("xmlns") ||
         Attr.namespaceURI() == XMLNSNamespace;
}

// Attributes that are RDF or XML syntax rather than properties.
bool IsSyntaxAttribute(const QDomNode &Attr) {
  return IsNamespaceDeclaration(Attr) || Attr.namespaceURI() == RDFNamespace || Attr.namespaceURI() == XMLNamespace ||
         Attr.namespaceURI().isEmpty();
}

// The DOM keeps attributes in no particular order; name order keeps loading
// (and so the generated packet) the same from run to run.
std::vector<QDomNode> PropertyAttributes(const QDomNode &Node) {
  std::vector<QDomNode> Result;
  const QDomNamedNodeMap Map = Node.attributes();
  for (int I = 0; I < Map.length(); ++I) {
    const QDomNode Attr = Map.item(I);
    if (!IsSyntaxAttribute(Attr)) Result.push_back(Attr);
  }
  std::sort(Result.begin(), Result.end(),
            [](const QDomNode &A, const QDomNode &B) { return A.nodeName() < B.nodeName(); });
  return Result;
}

QString AttributeValue(const QDomElement &Element, const QString &URI, const QString &LocalName) {
  if (Element.hasAttributeNS(URI, LocalName)) return Element.attributeNS(URI, LocalName);
  return Element.attribute(LocalName);
}

bool IsTextNode(const QDomNode &Node) { return Node.isText() || Node.isCDATASection(); }

// Takes off the marks MarkBlankValues put on white-space values.
void UnmarkBlankValues(const QDomNode &Root) {
  std::vector<QDomNode> Pending{Root};
  while (!Pending.empty()) {
    QDomNode Node = Pending.back();
    Pending.pop_back();
    for (QDomNode Child = Node.firstChild(); !Child.isNull(); Child = Child.nextSibling())
      if (Child.isText()) {
        const QString Value = Child.nodeValue();
        if (!Value.isEmpty() && Value.front() == QChar(XMPInternal::BlankMark))
          Child.setNodeValue(XMPInternal::UnmarkedBlankValue(Value));
      } else if (Child.hasChildNodes()) {
        Pending.push_back(Child);
      }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading: DOM nodes into schemas and properties.

class TXMPLoader {
 public:
  static void LoadDescription(TXMPPacket &Packet, const QDomElement &Description) {
    if (Packet.FAboutAttributeValue.isEmpty())
      Packet.FAboutAttributeValue = AttributeValue(Description, RDFNamespace, QStringLiteral("about"));
    for (const QDomNode &Attr : PropertyAttributes(Description)) LoadSchemaProperty(Packet, Attr);
    for (QDomElement Child = Description.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement())
      if (!Child.namespaceURI().isEmpty()) LoadSchemaProperty(Packet, Child);
  }

 private:
  static void LoadSchemaProperty(TXMPPacket &Packet, const QDomNode &Node) {
    TXMPSchema *Schema = Packet.FindOrAddSchemaNoParse(Node.namespaceURI());
    if (Schema->FProperties.empty()) Schema->FNamespaceInfo.TakeOver(Node.prefix(), Node.namespaceURI());
    Schema->FLoadingProperty = true;
    TXMPProperty *Property = Schema->AddProperty(QString());
    Schema->FLoadingProperty = false;
    LoadProperty(*Property, Node, 1);
  }

  static void TakeOverNamespace(TXMPProperty &Property, const QDomNode &Node) {
    if (!IsNCName(Node.localName()) || (!Node.prefix().isEmpty() && !IsNCName(Node.prefix()))) throw TRefused();
    Property.FName = Node.localName();
    // Taking over a different prefix or URI clears FParentNamespace.
    Property.FNamespaceInfo.TakeOver(Node.prefix(), Node.namespaceURI());
  }

  static bool IsNamed(const QDomNode &Node, const char *QualifiedName) {
    return Node.namespaceURI() == RDFNamespace && Node.nodeName() == QLatin1String(QualifiedName);
  }

  static void LoadProperty(TXMPProperty &Property, const QDomNode &Node, int Depth) {
    if (Depth > MaxPropertyDepth) throw TRefused();
    if (!Property.IsArrayItem()) TakeOverNamespace(Property, Node);
    QDomNode Container;
    bool FromAttributes = false;
    const QDomElement Element = Node.toElement();
    if (!Element.isNull() &&
        Element.attributeNS(RDFNamespace, QStringLiteral("parseType")) == QLatin1String("Resource")) {
      Property.FKind = xpStructure;
      Container = Node;
    } else {
      QDomNode LastText;
      for (QDomNode Child = Node.firstChild(); !Child.isNull(); Child = Child.nextSibling()) {
        if (IsTextNode(Child)) {
          LastText = Child;
          continue;
        }
        if (!Child.isElement()) continue;
        if (IsNamed(Child, "rdf:Alt"))
          Property.FKind = xpAltArray;
        else if (IsNamed(Child, "rdf:Bag"))
          Property.FKind = xpBagArray;
        else if (IsNamed(Child, "rdf:Seq"))
          Property.FKind = xpSeqArray;
        else if (IsNamed(Child, "rdf:Description"))
          Property.FKind = xpStructure;
        if (Property.FKind != xpSimple) {
          Container = Child;
          FromAttributes = Property.FKind == xpStructure;
        }
        LastText = QDomNode();  // an element of another name gives an empty value
        break;
      }
      if (Property.FKind == xpSimple) {
        if (!LastText.isNull()) {
          Property.FValue = LastText.nodeValue();
        } else if (!Element.isNull() && !Node.hasChildNodes()) {
          const QString Resource = Element.attributeNS(RDFNamespace, QStringLiteral("resource"));
          if (!PropertyAttributes(Node).empty()) {
            Property.FKind = xpStructure;
            Container = Node;
            FromAttributes = true;
          } else {
            Property.FValue = Resource;
          }
        }
      }
    }
    if (Property.FKind == xpSimple || Container.isNull()) return;
    if (FromAttributes)
      for (const QDomNode &Attr : PropertyAttributes(Container))
        LoadProperty(*Property.NewSubProperty(QString()), Attr, Depth + 1);
    for (QDomElement Child = Container.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement()) {
      if (Property.FKind == xpStructure) {
        if (Child.namespaceURI().isEmpty()) continue;
        LoadProperty(*Property.NewSubProperty(QString()), Child, Depth + 1);
        continue;
      }
      if (!IsNamed(Child, "rdf:li")) continue;
      QString Language;
      if (Property.FKind == xpAltArray) {
        if (!Child.hasAttributeNS(XMLNamespace, QStringLiteral("lang"))) continue;
        Language = Child.attributeNS(XMLNamespace, QStringLiteral("lang"));
      }
      TXMPProperty *Item = Property.NewSubProperty(Language);
      Item->FName = Language;
      LoadProperty(*Item, Child, Depth + 1);
    }
  }
};

// A held block is parsed on first look. When its parse fails the block stays
// held (and is written back unchanged), and the failure is reported to the
// operation that caused the parse.
void TXMPPacket::NeedLazyDataParsed() {
  if (!FDataToLazyLoad || FParsingLazyData) return;
  FParsingLazyData = true;
  const QByteArray Bytes = FLazyBytes;
  const bool Parsed = TryParse(Bytes);
  FParsingLazyData = false;
  if (Parsed) return;
  if (OnLoadError) {
    TReadBuffer Source(Bytes);
    OnLoadError(*this, Source);
    return;
  }
  throw EInvalidXMPPacket();
}

void TXMPPacket::SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &Value) {
  if (Value == FDataToLazyLoad) return;
  ClearQuietly();
  if (!Value) return;
  FLazyBytes = Value->Data().data();
  FDataToLazyLoad = Value;
}

bool TXMPPacket::TryParse(const QByteArray &Source) {
  QByteArray Bytes = WithoutSignature(Source);
  Bytes.replace('\0', ' ');
  if (!PassesPreScan(Bytes)) return false;
  QDomDocument Document;
  if (!Document.setContent(XMPInternal::MarkBlankValues(Bytes), true)) return false;
  UnmarkBlankValues(Document);
  QDomElement RDF;
  for (QDomElement Top = Document.firstChildElement(); !Top.isNull(); Top = Top.nextSiblingElement()) {
    const QString Name = Top.localName().isEmpty() ? Top.nodeName() : Top.localName();
    if (Name.compare(QLatin1String("RDF"), Qt::CaseInsensitive) == 0) {
      RDF = Top;
      break;
    }
    if (Name.compare(QLatin1String("xmpmeta"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("xapmeta"), Qt::CaseInsensitive) == 0) {
      for (QDomElement Child = Top.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement())
        if (Child.nodeName() == QLatin1String("rdf:RDF")) {
          RDF = Child;
          break;
        }
      break;
    }
  }
  if (RDF.isNull()) return false;

  // Built aside first, so that a packet refused half-way leaves this one as it was.
  TXMPPacket Loaded;
  Loaded.FLoading = true;
  try {
    for (QDomElement Child = RDF.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement())
      if (Child.namespaceURI() == RDFNamespace &&
          Child.nodeName().compare(QLatin1String("rdf:Description"), Qt::CaseInsensitive) == 0)
        TXMPLoader::LoadDescription(Loaded, Child);
  } catch (const TRefused &) {
    return false;
  }
  ClearQuietly();
  FSchemas = std::move(Loaded.FSchemas);
  for (auto &Schema : FSchemas) Schema->FOwner = this;
  FAboutAttributeValue = Loaded.FAboutAttributeValue;
  FRawXMLCache = Bytes.startsWith("<?xpacket ") ? Bytes : Document.toByteArray(-1);
  // Listeners hear of the load; the cache of the loaded bytes stays.
  if (OnChange) OnChange(*this);
  return true;
}

bool TXMPPacket::TryLoadFromStream(QIODevice &Stream) { return TryParse(Stream.readAll()); }

void TXMPPacket::LoadFromStream(QIODevice &Stream) {
  const qint64 Start = Stream.pos();
  if (TryLoadFromStream(Stream)) return;
  if (OnLoadError) {
    Stream.seek(Start);
    OnLoadError(*this, Stream);
    return;
  }
  throw EInvalidXMPPacket();
}

bool TXMPPacket::TryLoadFromBytes(const QByteArray &Bytes) { return TryParse(Bytes); }

void TXMPPacket::LoadFromBytes(const QByteArray &Bytes) {
  TReadBuffer Buffer(Bytes);
  LoadFromStream(Buffer);
}

bool TXMPPacket::LoadFromGraphic(QIODevice &Stream) {
  if (HasJPEGHeader(Stream)) {
    auto Parser = JPEGHeader(Stream, TJPEGMarkers{jmApp1});
    while (Parser->MoveNext()) {
      auto Segment = Parser->Current();
      if (Segment->IsXMPBlock(true)) {
        LoadFromBytes(Segment->Data().data());
        return true;
      }
    }
    ClearQuietly();
    return true;
  }
  if (HasPSDHeader(Stream)) {
    TPSDInfo Info;
    TAdobeResBlockParser Blocks(&Stream, Info);
    while (Blocks.MoveNext())
      if (Blocks.Current()->TypeID() == AdobeXMPTypeID) {
        LoadFromBytes(Blocks.Current()->Data().data());
        return true;
      }
    ClearQuietly();
    return true;
  }
  TEndianness Endianness;
  if (TryReadTiffHeader(Stream, Endianness)) {
    QByteArray Bytes;
    if (TryReadFirstDirectoryTag(Stream, ttXMP, Bytes)) {
      LoadFromBytes(Bytes);
      return true;
    }
    ClearQuietly();
    return true;
  }
  ClearQuietly();
  return false;
}

bool TXMPPacket::LoadFromGraphic(const QString &FileName) {
  TReadBuffer Buffer(ReadWholeFile(FileName));
  return LoadFromGraphic(Buffer);
}

void TXMPPacket::LoadFromJPEG(QIODevice &Stream) {
  if (!HasJPEGHeader(Stream)) throw EInvalidJPEGHeader();
  LoadFromGraphic(Stream);
}

void TXMPPacket::LoadFromJPEG(const QString &FileName) {
  TReadBuffer Buffer(ReadWholeFile(FileName));
  LoadFromJPEG(Buffer);
}

void TXMPPacket::LoadFromFile(const QString &FileName) { LoadFromBytes(ReadWholeFile(FileName)); }

void TXMPPacket::Assign(const TXMPPacket *Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (Source == this) return;
  if (Source->FDataToLazyLoad) {
    ClearQuietly();
    FDataToLazyLoad = Source->FDataToLazyLoad;
    FLazyBytes = Source->FLazyBytes;
    return;
  }
  if (Source->Empty()) {
    Clear();
    return;
  }
  LoadFromBytes(Source->RawXML());
}

void TXMPPacket::Assign(const QStringList &Lines) {
  QString Text;
  for (const QString &Line : Lines) Text += Line + QLatin1Char('\n');
  LoadFromBytes(Text.toUtf8());
}
