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

// Turns RDF/XML bytes into the packet's schemas and properties, and finds those bytes in JPEG, PSD
// and TIFF streams. Loads from bytes and streams end in TryParse, which runs the pre-scan, builds
// the DOM and lets TXMPLoader fill a separate packet that is taken over only when complete. A
// packet can also hold a raw block, which NeedLazyDataParsed sends through the same TryParse when
// the tree is first needed. A failed load goes to OnLoadError when one is set and otherwise raises
// EInvalidXMPPacket, while the Try forms return false.
const QString RDFNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString XMLNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString XMLNSNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

// Properties nested deeper than this make the packet invalid. The generated
// layout takes at most two elements per level, so whatever loads can be
// written and read back within the element limit.
constexpr int MaxPropertyDepth = 128;
// Thrown by the loader for a packet it refuses half-way.
struct TRefused {};

// Accepts a bare xmlns, a form such as xmlns:dc through its prefix, or whatever carries the xmlns
// URI, so a declaration is recognised whichever way the DOM presents it.
bool IsNamespaceDeclaration(const QDomNode &attr) {
  return attr.nodeName() == QLatin1String("xmlns") || attr.prefix() == QLatin1String("xmlns") ||
         attr.namespaceURI() == XMLNSNamespace;
}

// Attributes that are RDF or XML syntax rather than properties.
bool IsSyntaxAttribute(const QDomNode &attr) {
  // An attribute without a namespace has no schema to go to, so it is left out together with the
  // likes of rdf:about and xml:lang.
  return IsNamespaceDeclaration(attr) || attr.namespaceURI() == RDFNamespace || attr.namespaceURI() == XMLNamespace ||
         attr.namespaceURI().isEmpty();
}

// The DOM keeps attributes in no particular order; name order keeps loading
// (and so the generated packet) the same from run to run.
std::vector<QDomNode> PropertyAttributes(const QDomNode &node) {
  std::vector<QDomNode> Result;
  const QDomNamedNodeMap Map = node.attributes();
  for (int I = 0; I < Map.length(); ++I) {
    const QDomNode Attr = Map.item(I);
    if (!IsSyntaxAttribute(Attr)) Result.push_back(Attr);
  }
  std::sort(Result.begin(), Result.end(),
            [](const QDomNode &a, const QDomNode &b) { return a.nodeName() < b.nodeName(); });
  return Result;
}

// The namespaced attribute wins; the fallback reads an unqualified one, so both rdf:about and a
// bare about are found.
QString AttributeValue(const QDomElement &element, const QString &uri, const QString &localName) {
  if (element.hasAttributeNS(uri, localName)) return element.attributeNS(uri, localName);
  return element.attribute(localName);
}

bool IsTextNode(const QDomNode &node) { return node.isText() || node.isCDATASection(); }

// Takes off the marks MarkBlankValues put on white-space values.
void UnmarkBlankValues(const QDomNode &root) {
  // Keeps its own stack instead of recursing, so deep nesting uses no call stack. The order of
  // visits does not matter, as each text node is changed by itself.
  std::vector<QDomNode> Pending{root};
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
  // Several rdf:Description elements may feed one packet: the first non-empty about value stays,
  // and later properties join the schemas already there. Attributes are loaded before child
  // elements.
  static void LoadDescription(TXMPPacket &packet, const QDomElement &description) {
    if (packet.FAboutAttributeValue.isEmpty())
      packet.FAboutAttributeValue = AttributeValue(description, RDFNamespace, QStringLiteral("about"));
    for (const QDomNode &Attr : PropertyAttributes(description)) LoadSchemaProperty(packet, Attr);
    for (QDomElement Child = description.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement())
      if (!Child.namespaceURI().isEmpty()) LoadSchemaProperty(packet, Child);
  }

 private:
  static void LoadSchemaProperty(TXMPPacket &packet, const QDomNode &node) {
    TXMPSchema *Schema = packet.FindOrAddSchemaNoParse(node.namespaceURI());
    // The first property settles the schema's prefix: a known namespace written under an unusual
    // prefix keeps that prefix instead of the table's. Later properties no longer change it.
    if (Schema->FProperties.empty()) Schema->FNamespaceInfo.TakeOver(node.prefix(), node.namespaceURI());
    // AddProperty refuses a schema without a prefix. The flag lifts that rule here, because a
    // packet may use a default namespace, whose prefix is empty. LoadProperty fills in the name.
    Schema->FLoadingProperty = true;
    TXMPProperty *Property = Schema->AddProperty(QString());
    Schema->FLoadingProperty = false;
    LoadProperty(*Property, node, 1);
  }

  // An empty prefix is accepted, since a default namespace has none; an empty or malformed local
  // name refuses the whole packet through TRefused.
  static void TakeOverNamespace(TXMPProperty &property, const QDomNode &node) {
    if (!IsNCName(node.localName()) || (!node.prefix().isEmpty() && !IsNCName(node.prefix()))) throw TRefused();
    property.FName = node.localName();
    // Taking over a different prefix or URI clears FParentNamespace.
    property.FNamespaceInfo.TakeOver(node.prefix(), node.namespaceURI());
  }

  // Both the RDF URI and the literal qualified name have to match, so the prefix must be rdf as
  // well.
  static bool IsNamed(const QDomNode &node, const char *qualifiedName) {
    return node.namespaceURI() == RDFNamespace && node.nodeName() == QLatin1String(qualifiedName);
  }

  // Works in two stages: first the kind is settled from parseType, the first child element or the
  // attributes, then Container is walked and each sub-property recurses. A simple property is done
  // after the first stage. Depth starts at 1 for a schema's own property, and going past
  // MaxPropertyDepth abandons the whole load.
  static void LoadProperty(TXMPProperty &property, const QDomNode &node, int depth) {
    if (depth > MaxPropertyDepth) throw TRefused();
    // An array item is an rdf:li, whose name carries no information; an Alt item already has its
    // language as name from the caller.
    if (!property.IsArrayItem()) TakeOverNamespace(property, node);
    QDomNode Container;
    bool FromAttributes = false;
    const QDomElement Element = node.toElement();
    if (!Element.isNull() &&
        Element.attributeNS(RDFNamespace, QStringLiteral("parseType")) == QLatin1String("Resource")) {
      property.FKind = xpStructure;
      Container = node;
    } else {
      // Text counts only when no element follows it: content x gives the value x, while x followed
      // by an unknown element gives an empty value. Of several text nodes the last one is used.
      QDomNode LastText;
      for (QDomNode Child = node.firstChild(); !Child.isNull(); Child = Child.nextSibling()) {
        if (IsTextNode(Child)) {
          LastText = Child;
          continue;
        }
        if (!Child.isElement()) continue;
        if (IsNamed(Child, "rdf:Alt"))
          property.FKind = xpAltArray;
        else if (IsNamed(Child, "rdf:Bag"))
          property.FKind = xpBagArray;
        else if (IsNamed(Child, "rdf:Seq"))
          property.FKind = xpSeqArray;
        else if (IsNamed(Child, "rdf:Description"))
          property.FKind = xpStructure;
        if (property.FKind != xpSimple) {
          Container = Child;
          // An rdf:Description can give its fields as attributes as well as child elements; the
          // array containers are searched for rdf:li alone.
          FromAttributes = property.FKind == xpStructure;
        }
        LastText = QDomNode();  // an element of another name gives an empty value
        break;
      }
      if (property.FKind == xpSimple) {
        if (!LastText.isNull()) {
          property.FValue = LastText.nodeValue();
        } else if (!Element.isNull() && !node.hasChildNodes()) {
          const QString Resource = Element.attributeNS(RDFNamespace, QStringLiteral("resource"));
          // An empty element with property attributes is a structure in short form, and its
          // rdf:resource is then not kept. Without such attributes rdf:resource is the value, so a
          // resource of u reads as u.
          if (!PropertyAttributes(node).empty()) {
            property.FKind = xpStructure;
            Container = node;
            FromAttributes = true;
          } else {
            property.FValue = Resource;
          }
        }
      }
    }
    if (property.FKind == xpSimple || Container.isNull()) return;
    if (FromAttributes)
      for (const QDomNode &Attr : PropertyAttributes(Container))
        LoadProperty(*property.NewSubProperty(QString()), Attr, depth + 1);
    for (QDomElement Child = Container.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement()) {
      if (property.FKind == xpStructure) {
        if (Child.namespaceURI().isEmpty()) continue;
        LoadProperty(*property.NewSubProperty(QString()), Child, depth + 1);
        continue;
      }
      if (!IsNamed(Child, "rdf:li")) continue;
      QString Language;
      // Alternatives are told apart by language, so an rdf:li without xml:lang is passed over. Bag
      // and Seq items go on with an empty Language.
      if (property.FKind == xpAltArray) {
        if (!Child.hasAttributeNS(XMLNamespace, QStringLiteral("lang"))) continue;
        Language = Child.attributeNS(XMLNamespace, QStringLiteral("lang"));
      }
      TXMPProperty *Item = property.NewSubProperty(Language);
      Item->FName = Language;
      LoadProperty(*Item, Child, depth + 1);
    }
  }
};

// A held block is parsed on first look. When its parse fails the block stays
// held (and is written back unchanged), and the failure is reported to the
// operation that caused the parse.
void TXMPPacket::NeedLazyDataParsed() {
  if (!FDataToLazyLoad || FParsingLazyData) return;
  FParsingLazyData = true;
  // Holds the bytes independently of FLazyBytes, which ClearQuietly empties inside a successful
  // TryParse.
  const QByteArray Bytes = FLazyBytes;
  // Success also lets go of the held block, since TryParse clears the lazy data. After a failure
  // the block is still held, so the next look parses it again.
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

// Compares with the block still held: null changes nothing when none is held and empties the
// packet when one is. Nothing is parsed and OnChange is not called; the bytes wait for the first
// look.
void TXMPPacket::SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &value) {
  if (value == FDataToLazyLoad) return;
  ClearQuietly();
  if (!value) return;
  FLazyBytes = value->Data().data();
  FDataToLazyLoad = value;
}

bool TXMPPacket::TryParse(const QByteArray &source) {
  QByteArray Bytes = WithoutSignature(source);
  // Zero bytes are not legal in XML. Each becomes one space, so zero padding turns into white
  // space and the length stays the same.
  Bytes.replace('\0', ' ');
  if (!PassesPreScan(Bytes)) return false;
  QDomDocument Document;
  // The second argument turns on namespace processing; without it prefix, localName and
  // namespaceURI stay empty and the loader would find no properties.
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
  // Makes Changed() return at once for the schemas and properties added during the build.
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
  // The schemas were created with Loaded as their owner, a local that is gone after the return;
  // later changes must reach this packet instead.
  for (auto &Schema : FSchemas) Schema->FOwner = this;
  FAboutAttributeValue = Loaded.FAboutAttributeValue;
  // Must follow ClearQuietly, which empties the cache. Bytes that start with the xpacket header
  // are kept as they are; otherwise the DOM is written out, with -1 so that no white space is
  // added.
  FRawXMLCache = Bytes.startsWith("<?xpacket ") ? Bytes : Document.toByteArray(-1);
  // Listeners hear of the load; the cache of the loaded bytes stays.
  if (OnChange) OnChange(*this);
  return true;
}

bool TXMPPacket::TryLoadFromStream(QIODevice &stream) { return TryParse(stream.readAll()); }

// The start position is remembered so that OnLoadError gets the stream where the failed load
// began. Once a handler has been called, no exception is raised here.
void TXMPPacket::LoadFromStream(QIODevice &stream) {
  const qint64 Start = stream.pos();
  if (TryLoadFromStream(stream)) return;
  if (OnLoadError) {
    stream.seek(Start);
    OnLoadError(*this, stream);
    return;
  }
  throw EInvalidXMPPacket();
}

bool TXMPPacket::TryLoadFromBytes(const QByteArray &bytes) { return TryParse(bytes); }

void TXMPPacket::LoadFromBytes(const QByteArray &bytes) {
  TReadBuffer Buffer(bytes);
  LoadFromStream(Buffer);
}

// The result tells whether the format was recognised, not whether XMP was found: a JPEG, PSD or
// TIFF without a packet empties this one and still gives true. An unknown format empties it and
// gives false. The first XMP block found is loaded and the search ends there.
bool TXMPPacket::LoadFromGraphic(QIODevice &stream) {
  if (HasJPEGHeader(stream)) {
    auto Parser = JPEGHeader(stream, TJPEGMarkers{jmApp1});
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
  if (HasPSDHeader(stream)) {
    TPSDInfo Info;
    TAdobeResBlockParser Blocks(&stream, Info);
    while (Blocks.MoveNext())
      if (Blocks.Current()->TypeID() == AdobeXMPTypeID) {
        LoadFromBytes(Blocks.Current()->Data().data());
        return true;
      }
    ClearQuietly();
    return true;
  }
  TEndianness Endianness;
  if (TryReadTiffHeader(stream, Endianness)) {
    QByteArray Bytes;
    if (TryReadFirstDirectoryTag(stream, ttXMP, Bytes)) {
      LoadFromBytes(Bytes);
      return true;
    }
    ClearQuietly();
    return true;
  }
  ClearQuietly();
  return false;
}

bool TXMPPacket::LoadFromGraphic(const QString &fileName) {
  TReadBuffer Buffer(ReadWholeFile(fileName));
  return LoadFromGraphic(Buffer);
}

// Checks the header first, because LoadFromGraphic would accept PSD and TIFF data too.
void TXMPPacket::LoadFromJPEG(QIODevice &stream) {
  if (!HasJPEGHeader(stream)) throw EInvalidJPEGHeader();
  LoadFromGraphic(stream);
}

void TXMPPacket::LoadFromJPEG(const QString &fileName) {
  TReadBuffer Buffer(ReadWholeFile(fileName));
  LoadFromJPEG(Buffer);
}

void TXMPPacket::LoadFromFile(const QString &fileName) { LoadFromBytes(ReadWholeFile(fileName)); }

// A block the source still holds is shared unparsed and without calling OnChange; a parsed tree is
// copied by loading its XML text again. The self test must come before anything is cleared, or the
// packet would lose its own content.
void TXMPPacket::Assign(const TXMPPacket *source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  if (source->FDataToLazyLoad) {
    ClearQuietly();
    FDataToLazyLoad = source->FDataToLazyLoad;
    FLazyBytes = source->FLazyBytes;
    return;
  }
  if (source->Empty()) {
    Clear();
    return;
  }
  LoadFromBytes(source->RawXML());
}

void TXMPPacket::Assign(const QStringList &lines) {
  QString Text;
  for (const QString &Line : lines) Text += Line + QLatin1Char('\n');
  LoadFromBytes(Text.toUtf8());
}
