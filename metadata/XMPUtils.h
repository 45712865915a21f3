// XMPUtils: a photo's XMP packet as schemas of properties.
//
// TXMPPacket parses an RDF/XML packet (through QDomDocument with namespace
// processing; DTDs are refused, nothing external is ever fetched), keeps it as
// one TXMPSchema per namespace URI holding TXMPProperty trees, writes packets in
// its own fixed layout, and offers update operations governed by a write
// policy. A packet handed over lazily (DataToLazyLoad) is parsed only when its
// schemas are looked at, and an untouched packet is written back byte for byte.
//
// Defined in XMPTree.cpp (namespace table, property tree, updates),
// XMPScan.cpp (the pre-scan), XMPLoad.cpp (loading) and XMPWrite.cpp (writing);
// XMPInternal.h holds what they share.
#pragma once

#include "metadata/container/BaseUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

enum TXMPNamespace {
  xsUnknown,
  xsRDF,
  xsCameraRaw,
  xsColorant,
  xsDimensions,
  xsDublinCore,
  xsFont,
  xsExif,
  xsExifAux,
  xsIPTC,
  xsJob,
  xsMicrosoftPhoto,
  xsPDF,
  xsPhotoshop,
  xsResourceEvent,
  xsResourceRef,
  xsThumbnail,
  xsTIFF,
  xsVersion,
  xsXMPBasic,
  xsXMPBasicJobTicket,
  xsXMPDynamicMedia,
  xsXMPMediaManagement,
  xsXMPPagedText,
  xsXMPRights
};
// xsRDF to xsXMPRights.
using TXMPKnownNamespace = TXMPNamespace;

enum TXMPPropertyKind { xpSimple, xpStructure, xpAltArray, xpBagArray, xpSeqArray };

enum TXMPWritePolicy { xwAlwaysUpdate, xwUpdateIfExists, xwRemove };

// The metadata library's own version, as every packet it writes records it
// (the MirnExifVersion attribute); it is not the program's version.
inline constexpr char MetadataLibraryVersion[] = "1.5.1";

// The preferred prefix and the namespace URI of a known kind (empty for xsUnknown).
QString XMPNamespacePreferredPrefix(TXMPNamespace Kind);
QString XMPNamespaceURI(TXMPNamespace Kind);
// The kind of a URI, compared without regard to case; xsUnknown when not known.
TXMPNamespace XMPNamespaceFromURI(const QString &URI);

class EInvalidXMPPacket : public EMirnExifException {
 public:
  EInvalidXMPPacket() : EMirnExifException("XMP packet is not valid") {}
};

class EInvalidXMPOperation : public EMirnExifException {
 public:
  explicit EInvalidXMPOperation(const char *Message) : EMirnExifException(Message) {}
};

class TXMPPacket;
class TXMPSchema;
class TXMPProperty;

// Prefix and URI of a schema or property. A known kind takes its URI from the
// namespace table; a custom prefix overrides the preferred one.
class TXMPNamespaceInfo {
 public:
  TXMPNamespaceInfo() = default;
  explicit TXMPNamespaceInfo(TXMPNamespace Kind) : FKind(Kind) {}
  TXMPNamespaceInfo(const QString &Prefix, const QString &URI);

  TXMPNamespace Kind() const { return FKind; }
  QString Prefix() const;
  QString URI() const;
  void SetPrefix(const QString &Value);  // raises OnChange when it differs
  // Takes over a node's prefix and URI (see the .cpp for the rules).
  void TakeOver(const QString &Prefix, const QString &URI);
  // Copies kind, prefix and URI (not the event).
  void Assign(const TXMPNamespaceInfo &Source);

  std::function<void()> OnChange;

 private:
  TXMPNamespace FKind = xsUnknown;
  QString FCustomPrefix;
  QString FCustomURI;
};

class TXMPProperty {
 public:
  using PropertyList = std::vector<std::unique_ptr<TXMPProperty>>;
  TXMPProperty(const TXMPProperty &) = delete;
  TXMPProperty &operator=(const TXMPProperty &) = delete;
  ~TXMPProperty();

  TXMPSchema *Schema() const { return FSchema; }
  TXMPProperty *ParentProperty() const { return FParentProperty; }
  const TXMPNamespaceInfo &NamespaceInfo() const { return FNamespaceInfo; }
  TXMPNamespaceInfo &NamespaceInfo() { return FNamespaceInfo; }
  bool ParentNamespace() const { return FParentNamespace; }
  bool IsArrayItem() const;

  QString Name() const { return FName; }
  TXMPPropertyKind Kind() const { return FKind; }
  void SetKind(TXMPPropertyKind Value);
  int SubPropertyCount() const { return int(FSubProperties.size()); }
  void SetSubPropertyCount(int Value);
  TXMPProperty *SubProperty(int Index) const;
  bool HasNamedSubProperties() const;
  bool SupportsSubProperties() const;

  TXMPProperty *AddSubProperty(const QString &Name);
  bool FindSubProperty(const QString &Name, TXMPProperty *&Property) const;
  bool RemoveSubProperty(const QString &Name);

  QString ReadValue(const QString &Default = QString()) const;
  QString ReadValue(const char *Default) const { return ReadValue(QString::fromUtf8(Default)); }
  int ReadValue(int Default) const;
  bool ReadValue(bool Default) const;
  void WriteValue(const QString &Value);
  void WriteValue(const char *Value) { WriteValue(QString::fromUtf8(Value)); }
  void WriteValue(int Value);
  void WriteValue(bool Value);
  // Finds or adds the named sub-property and writes the value into it.
  void UpdateSubProperty(const QString &Name, TXMPPropertyKind SubKind, const QString &Value);
  void UpdateSubProperty(const QString &Name, const QString &Value);
  void UpdateSubProperty(const QString &Name, const char *Value) { UpdateSubProperty(Name, QString::fromUtf8(Value)); }
  void UpdateSubProperty(const QString &Name, int Value);
  void UpdateSubProperty(const QString &Name, bool Value);

  // Range-for over the sub-properties.
  class Iterator {
   public:
    explicit Iterator(PropertyList::const_iterator It) : FIt(It) {}
    TXMPProperty *operator*() const { return FIt->get(); }
    Iterator &operator++() {
      ++FIt;
      return *this;
    }
    bool operator!=(const Iterator &Other) const { return FIt != Other.FIt; }

   private:
    PropertyList::const_iterator FIt;
  };
  Iterator begin() const { return Iterator(FSubProperties.cbegin()); }
  Iterator end() const { return Iterator(FSubProperties.cend()); }

 private:
  friend class TXMPSchema;
  friend class TXMPPacket;
  friend class TXMPLoader;
  TXMPProperty(TXMPSchema *Schema, TXMPProperty *ParentProperty);
  void Changed();
  TXMPProperty *NewSubProperty(const QString &Name);
  QString GenerateSubPropertyName(int Index) const;

  QString FName;
  TXMPPropertyKind FKind = xpSimple;
  QString FValue;
  TXMPNamespaceInfo FNamespaceInfo;
  bool FParentNamespace = true;
  TXMPProperty *FParentProperty;
  TXMPSchema *FSchema;
  PropertyList FSubProperties;
};

class TXMPSchema {
 public:
  TXMPSchema(const TXMPSchema &) = delete;
  TXMPSchema &operator=(const TXMPSchema &) = delete;
  ~TXMPSchema();

  TXMPPacket *Owner() const { return FOwner; }
  TXMPNamespace Kind() const { return FNamespaceInfo.Kind(); }
  QString PreferredPrefix() const { return FNamespaceInfo.Prefix(); }
  void SetPreferredPrefix(const QString &Value) { FNamespaceInfo.SetPrefix(Value); }
  QString URI() const { return FNamespaceInfo.URI(); }
  const TXMPNamespaceInfo &NamespaceInfo() const { return FNamespaceInfo; }

  int PropertyCount() const { return int(FProperties.size()); }
  TXMPProperty *Property(int Index) const;
  // Raises EInvalidXMPOperation when the schema has no prefix yet.
  TXMPProperty *AddProperty(const QString &Name);
  // Exact, case-sensitive name; the first match.
  bool FindProperty(const QString &Name, TXMPProperty *&Property) const;
  TXMPProperty *FindOrAddProperty(const QString &Name);
  bool RemoveProperty(const QString &Name);
  int RemoveProperties(const QStringList &Names);

  TXMPProperty::Iterator begin() const { return TXMPProperty::Iterator(FProperties.cbegin()); }
  TXMPProperty::Iterator end() const { return TXMPProperty::Iterator(FProperties.cend()); }

 private:
  friend class TXMPPacket;
  friend class TXMPProperty;
  friend class TXMPLoader;
  TXMPSchema(TXMPPacket *Owner, const TXMPNamespaceInfo &Info);
  void Changed();

  TXMPNamespaceInfo FNamespaceInfo;
  TXMPPacket *FOwner;
  TXMPProperty::PropertyList FProperties;
  bool FLoadingProperty = false;
};

class TXMPPacket {
 public:
  using TChangeEvent = std::function<void(TXMPPacket &Sender)>;
  using TLoadErrorEvent = std::function<void(TXMPPacket &Sender, QIODevice &Source)>;

  TXMPPacket();
  virtual ~TXMPPacket();
  TXMPPacket(const TXMPPacket &) = delete;
  TXMPPacket &operator=(const TXMPPacket &) = delete;

  // Null clears; a lazy source hands over its block unparsed; otherwise the
  // source's RawXML is loaded.
  void Assign(const TXMPPacket *Source);
  void Assign(const QStringList &Lines);  // the lines' text as UTF-8
  void Clear();

  bool FindSchema(const QString &URI, TXMPSchema *&Schema);
  bool FindSchema(TXMPKnownNamespace Kind, TXMPSchema *&Schema);
  TXMPSchema *FindOrAddSchema(const QString &URI);
  TXMPSchema *FindOrAddSchema(TXMPKnownNamespace Kind);
  int SchemaCount();
  TXMPSchema *Schema(int Index);        // in URI order
  std::vector<TXMPSchema *> Schemas();  // for range-for, in URI order

  // Raises EInvalidXMPPacket "XMP packet is not valid" (or calls OnLoadError).
  void LoadFromStream(QIODevice &Stream);
  bool TryLoadFromStream(QIODevice &Stream);
  void LoadFromBytes(const QByteArray &Bytes);
  bool TryLoadFromBytes(const QByteArray &Bytes);
  // JPEG (first XMP APP1), Photoshop (block 1060) or TIFF (tag 700); false
  // when the stream is none of them.
  bool LoadFromGraphic(QIODevice &Stream);
  bool LoadFromGraphic(const QString &FileName);
  void LoadFromJPEG(QIODevice &Stream);
  void LoadFromJPEG(const QString &FileName);
  void LoadFromFile(const QString &FileName);  // a bare packet

  // The cached text, else the lazy block's bytes, else a generated packet;
  // never the APP1 signature.
  void SaveToStream(QIODevice &Stream) const;
  QByteArray SaveToBytes() const;
  void SaveToFile(const QString &FileName) const;
  // Rewrites a JPEG read from InStream's position with this packet in its XMP
  // APP1 segment (replacing the first one, else after the JFIF and EXIF ones);
  // an empty packet removes the XMP segments.
  void SaveToGraphic(QIODevice &InStream, QIODevice &OutStream) const;
  void SaveToGraphic(const QString &FileName) const;
  void ResetRawXMLCache();

  bool RemoveProperty(TXMPKnownNamespace Kind, const QString &Name);
  void RemoveProperties(TXMPKnownNamespace Kind, const QStringList &Names);
  void UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value, TXMPPropertyKind PropKind);
  void UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value);
  void UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, int Value);
  void UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value);
  void UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values);
  void UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value);
  void UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values);
  // An invalid (or missing) value removes the property.
  void UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                              const QDateTime &Value);
  // The same from a day count since 30 December 1899.
  void UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                              std::optional<double> Value);

  QString AboutAttributeValue();
  void SetAboutAttributeValue(const QString &Value);
  std::shared_ptr<IMetadataBlock> DataToLazyLoad() const { return FDataToLazyLoad; }
  void SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &Value);
  bool Empty() const;
  // The packet's UTF-8 text as last loaded or generated (generated and cached
  // when there is none).
  QByteArray RawXML() const;
  TXMPWritePolicy UpdatePolicy() const { return FUpdatePolicy; }
  void SetUpdatePolicy(TXMPWritePolicy Value) { FUpdatePolicy = Value; }

  TChangeEvent OnChange;
  TLoadErrorEvent OnLoadError;

 private:
  friend class TXMPSchema;
  friend class TXMPProperty;
  friend class TXMPLoader;
  void Changed();
  void ClearQuietly(bool KeepLazyData = false);
  void NeedLazyDataParsed();
  bool TryParse(const QByteArray &Bytes);
  QByteArray Generate() const;
  TXMPSchema *FindOrAddSchemaNoParse(const QString &URI);
  int SchemaIndex(const QString &URI, bool &Found) const;
  bool CoreUpdate(TXMPKnownNamespace Kind, const QString &Name, const QString &Value, TXMPPropertyKind PropKind,
                  TXMPWritePolicy Policy);
  void UpdateArrayProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values,
                           TXMPPropertyKind PropKind);

  std::vector<std::unique_ptr<TXMPSchema>> FSchemas;  // sorted by URI, ignoring case
  QString FAboutAttributeValue;
  std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
  QByteArray FLazyBytes;
  mutable QByteArray FRawXMLCache;
  TXMPWritePolicy FUpdatePolicy = xwAlwaysUpdate;
  bool FParsingLazyData = false;
  bool FLoading = false;  // no change events while a parse fills the tree
};

// The packet an EXIF data object holds as its sub-component "XMPPacket".
class TContainedXMPPacket : public TXMPPacket {
 public:
  using TXMPPacket::TXMPPacket;
};
