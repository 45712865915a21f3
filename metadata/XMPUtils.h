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
QString XMPNamespacePreferredPrefix(TXMPNamespace kind);
QString XMPNamespaceURI(TXMPNamespace kind);
// The kind of a URI, compared without regard to case; xsUnknown when not known.
TXMPNamespace XMPNamespaceFromURI(const QString &uri);

class EInvalidXMPPacket : public EMirnExifException {
 public:
  EInvalidXMPPacket() : EMirnExifException("XMP packet is not valid") {}
};

class EInvalidXMPOperation : public EMirnExifException {
 public:
  explicit EInvalidXMPOperation(const char *message) : EMirnExifException(message) {}
};

class TXMPPacket;
class TXMPSchema;
class TXMPProperty;

// Prefix and URI of a schema or property. A known kind takes its URI from the
// namespace table; a custom prefix overrides the preferred one.
class TXMPNamespaceInfo {
 public:
  TXMPNamespaceInfo() = default;
  explicit TXMPNamespaceInfo(TXMPNamespace kind) : FKind(kind) {}
  TXMPNamespaceInfo(const QString &prefix, const QString &uri);

  TXMPNamespace Kind() const { return FKind; }
  QString Prefix() const;
  QString URI() const;
  void SetPrefix(const QString &value);  // raises OnChange when it differs
  // Takes over a node's prefix and URI (see the .cpp for the rules).
  void TakeOver(const QString &prefix, const QString &uri);
  // Copies kind, prefix and URI (not the event).
  void Assign(const TXMPNamespaceInfo &source);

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
  void SetKind(TXMPPropertyKind value);
  int SubPropertyCount() const { return int(FSubProperties.size()); }
  void SetSubPropertyCount(int value);
  TXMPProperty *SubProperty(int index) const;
  bool HasNamedSubProperties() const;
  bool SupportsSubProperties() const;

  TXMPProperty *AddSubProperty(const QString &name);
  bool FindSubProperty(const QString &name, TXMPProperty *&property) const;
  bool RemoveSubProperty(const QString &name);

  QString ReadValue(const QString &fallback = QString()) const;
  QString ReadValue(const char *fallback) const { return ReadValue(QString::fromUtf8(fallback)); }
  int ReadValue(int fallback) const;
  bool ReadValue(bool fallback) const;
  void WriteValue(const QString &value);
  void WriteValue(const char *value) { WriteValue(QString::fromUtf8(value)); }
  void WriteValue(int value);
  void WriteValue(bool value);
  // Finds or adds the named sub-property and writes the value into it.
  void UpdateSubProperty(const QString &name, TXMPPropertyKind subKind, const QString &value);
  void UpdateSubProperty(const QString &name, const QString &value);
  void UpdateSubProperty(const QString &name, const char *value) { UpdateSubProperty(name, QString::fromUtf8(value)); }
  void UpdateSubProperty(const QString &name, int value);
  void UpdateSubProperty(const QString &name, bool value);

  // Range-for over the sub-properties.
  class Iterator {
   public:
    explicit Iterator(PropertyList::const_iterator it) : FIt(it) {}
    TXMPProperty *operator*() const { return FIt->get(); }
    Iterator &operator++() {
      ++FIt;
      return *this;
    }
    bool operator!=(const Iterator &other) const { return FIt != other.FIt; }

   private:
    PropertyList::const_iterator FIt;
  };
  Iterator begin() const { return Iterator(FSubProperties.cbegin()); }
  Iterator end() const { return Iterator(FSubProperties.cend()); }

 private:
  friend class TXMPSchema;
  friend class TXMPPacket;
  friend class TXMPLoader;
  TXMPProperty(TXMPSchema *schema, TXMPProperty *parentProperty);
  void Changed();
  TXMPProperty *NewSubProperty(const QString &name);
  QString GenerateSubPropertyName(int index) const;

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
  void SetPreferredPrefix(const QString &value) { FNamespaceInfo.SetPrefix(value); }
  QString URI() const { return FNamespaceInfo.URI(); }
  const TXMPNamespaceInfo &NamespaceInfo() const { return FNamespaceInfo; }

  int PropertyCount() const { return int(FProperties.size()); }
  TXMPProperty *Property(int index) const;
  // Raises EInvalidXMPOperation when the schema has no prefix yet.
  TXMPProperty *AddProperty(const QString &name);
  // Exact, case-sensitive name; the first match.
  bool FindProperty(const QString &name, TXMPProperty *&property) const;
  TXMPProperty *FindOrAddProperty(const QString &name);
  bool RemoveProperty(const QString &name);
  int RemoveProperties(const QStringList &names);

  TXMPProperty::Iterator begin() const { return TXMPProperty::Iterator(FProperties.cbegin()); }
  TXMPProperty::Iterator end() const { return TXMPProperty::Iterator(FProperties.cend()); }

 private:
  friend class TXMPPacket;
  friend class TXMPProperty;
  friend class TXMPLoader;
  TXMPSchema(TXMPPacket *owner, const TXMPNamespaceInfo &info);
  void Changed();

  TXMPNamespaceInfo FNamespaceInfo;
  TXMPPacket *FOwner;
  TXMPProperty::PropertyList FProperties;
  bool FLoadingProperty = false;
};

class TXMPPacket {
 public:
  using TChangeEvent = std::function<void(TXMPPacket &sender)>;
  using TLoadErrorEvent = std::function<void(TXMPPacket &sender, QIODevice &source)>;

  TXMPPacket();
  virtual ~TXMPPacket();
  TXMPPacket(const TXMPPacket &) = delete;
  TXMPPacket &operator=(const TXMPPacket &) = delete;

  // Null clears; a lazy source hands over its block unparsed; otherwise the
  // source's RawXML is loaded.
  void Assign(const TXMPPacket *source);
  void Assign(const QStringList &lines);  // the lines' text as UTF-8
  void Clear();

  bool FindSchema(const QString &uri, TXMPSchema *&schema);
  bool FindSchema(TXMPKnownNamespace kind, TXMPSchema *&schema);
  TXMPSchema *FindOrAddSchema(const QString &uri);
  TXMPSchema *FindOrAddSchema(TXMPKnownNamespace kind);
  int SchemaCount();
  TXMPSchema *Schema(int index);        // in URI order
  std::vector<TXMPSchema *> Schemas();  // for range-for, in URI order

  // Raises EInvalidXMPPacket "XMP packet is not valid" (or calls OnLoadError).
  void LoadFromStream(QIODevice &stream);
  bool TryLoadFromStream(QIODevice &stream);
  void LoadFromBytes(const QByteArray &bytes);
  bool TryLoadFromBytes(const QByteArray &bytes);
  // JPEG (first XMP APP1), Photoshop (block 1060) or TIFF (tag 700); false
  // when the stream is none of them.
  bool LoadFromGraphic(QIODevice &stream);
  bool LoadFromGraphic(const QString &fileName);
  void LoadFromJPEG(QIODevice &stream);
  void LoadFromJPEG(const QString &fileName);
  void LoadFromFile(const QString &fileName);  // a bare packet

  // The cached text, else the lazy block's bytes, else a generated packet;
  // never the APP1 signature.
  void SaveToStream(QIODevice &stream) const;
  QByteArray SaveToBytes() const;
  void SaveToFile(const QString &fileName) const;
  // Rewrites a JPEG read from inStream's position with this packet in its XMP
  // APP1 segment (replacing the first one, else after the JFIF and EXIF ones);
  // an empty packet removes the XMP segments.
  void SaveToGraphic(QIODevice &inStream, QIODevice &outStream) const;
  void SaveToGraphic(const QString &fileName) const;
  void ResetRawXMLCache();

  bool RemoveProperty(TXMPKnownNamespace kind, const QString &name);
  void RemoveProperties(TXMPKnownNamespace kind, const QStringList &names);
  void UpdateProperty(TXMPKnownNamespace kind, const QString &name, const QString &value, TXMPPropertyKind propKind);
  void UpdateProperty(TXMPKnownNamespace kind, const QString &name, const QString &value);
  void UpdateProperty(TXMPKnownNamespace kind, const QString &name, int value);
  void UpdateBagProperty(TXMPKnownNamespace kind, const QString &name, const QString &value);
  void UpdateBagProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values);
  void UpdateSeqProperty(TXMPKnownNamespace kind, const QString &name, const QString &value);
  void UpdateSeqProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values);
  // An invalid (or missing) value removes the property.
  void UpdateDateTimeProperty(TXMPKnownNamespace kind, const QString &name, bool applyLocalBias,
                              const QDateTime &value);
  // The same from a day count since 30 December 1899.
  void UpdateDateTimeProperty(TXMPKnownNamespace kind, const QString &name, bool applyLocalBias,
                              std::optional<double> value);

  QString AboutAttributeValue();
  void SetAboutAttributeValue(const QString &value);
  std::shared_ptr<IMetadataBlock> DataToLazyLoad() const { return FDataToLazyLoad; }
  void SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &value);
  bool Empty() const;
  // The packet's UTF-8 text as last loaded or generated (generated and cached
  // when there is none).
  QByteArray RawXML() const;
  TXMPWritePolicy UpdatePolicy() const { return FUpdatePolicy; }
  void SetUpdatePolicy(TXMPWritePolicy value) { FUpdatePolicy = value; }

  TChangeEvent OnChange;
  TLoadErrorEvent OnLoadError;

 private:
  friend class TXMPSchema;
  friend class TXMPProperty;
  friend class TXMPLoader;
  void Changed();
  void ClearQuietly(bool keepLazyData = false);
  void NeedLazyDataParsed();
  bool TryParse(const QByteArray &bytes);
  QByteArray Generate() const;
  TXMPSchema *FindOrAddSchemaNoParse(const QString &uri);
  int SchemaIndex(const QString &uri, bool &found) const;
  bool CoreUpdate(TXMPKnownNamespace kind, const QString &name, const QString &value, TXMPPropertyKind propKind,
                  TXMPWritePolicy policy);
  void UpdateArrayProperty(TXMPKnownNamespace kind, const QString &name, const QStringList &values,
                           TXMPPropertyKind propKind);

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
