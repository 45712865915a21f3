// XMPUtils: the namespace table, the property tree, the DOM-based loader and
// the packet writer.
#include "metadata/XMPUtils.h"

#include "metadata/TiffUtils.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

const QString RDFNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString XMLNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString XMLNSNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");
// The alternative-array item that stands for the whole array when ReadValue or WriteValue treats
// it as a single value.
const QString DefaultLanguage = QStringLiteral("x-default");
constexpr TTiffTagID TiffXMPTagID = 700;

struct TNamespaceEntry {
    const char *Prefix;
    const char *URI;
};

// Indexed by TXMPNamespace.
const TNamespaceEntry NamespaceTable[] = {
    {"", ""},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
    {"xmpG", "http://ns.adobe.com/xap/1.0/g"},  // without the final slash, as other software writes it
    {"stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
    {"aux", "http://ns.adobe.com/exif/1.0/aux/"},
    {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
    {"stJob", "http://ns.adobe.com/xap/1.0/sType/Job#"},
    {"MicrosoftPhoto", "http://ns.microsoft.com/photo/1.0/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
    {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
    {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"stVer", "http://ns.adobe.com/xap/1.0/sType/Version#"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
    {"xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
};
constexpr int NamespaceCount = int(sizeof(NamespaceTable) / sizeof(NamespaceTable[0]));
// Rows are looked up by enum value, so the table must end at xsXMPRights. The assertion catches a
// missing or extra row but not two rows in the wrong order, which would pair a kind with another
// namespace's URI.
static_assert(NamespaceCount == xsXMPRights + 1);

// The one ordering for namespace URIs. The sorted URI table and the packet's schema list are both
// sorted and searched with it, so changing it in one place alone would break the binary searches.
int CompareURIs(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive); }

// Limits of the pre-scan that guards the DOM: nesting and attributes per
// element far beyond any real packet, small enough that the DOM's quadratic
// attribute handling and recursive tree teardown stay harmless.
constexpr int MaxElementDepth = 512;
constexpr int MaxAttributesPerElement = 512;
// Properties nested deeper than this make the packet invalid. The generated
// layout takes at most two elements per level, so whatever loads can be
// written and read back within the element limit.
constexpr int MaxPropertyDepth = 128;
// Thrown by the loader for a packet it refuses half-way.
struct TRefused {};

// The colon is left out on purpose, since a name is checked after its prefix has been split off.
// The gap between 0xD7FF and 0xF900 also keeps out surrogates.
bool IsNameStartChar(char32_t C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || (C >= 0xC0 && C <= 0xD6) ||
           (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
           (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
           (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
           (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C) {
    return IsNameStartChar(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
           (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

// A name without colon as XML namespaces define it. The DOM lets a few
// malformed names through; written out again they would make the packet
// unreadable, so such a packet is refused instead.
bool IsNCName(const QString &Name) {
    // Code points rather than UTF-16 units are tested, so a character above 0xFFFF is one value
    // that the last range of IsNameStartChar can match.
    const QList<uint> Chars = Name.toUcs4();
    // The empty test comes first because front() and begin() + 1 need at least one character.
    if (Chars.isEmpty() || !IsNameStartChar(Chars.front()))
        return false;
    return std::all_of(Chars.begin() + 1, Chars.end(), [](uint C) { return IsNameChar(C); });
}

// A linear scan over the markup, before the DOM sees it. Refuses any DOCTYPE
// (so no entity is ever declared, expanded or fetched), deep nesting and huge
// attribute counts. Malformed markup the scan cannot follow is refused too.
bool PassesPreScan(const QByteArray &Bytes) {
    const char *P = Bytes.constData();
    const qsizetype N = Bytes.size();
    int Depth = 0;
    auto StartsAt = [&](qsizetype I, const char *Text) {
        const qsizetype L = qsizetype(strlen(Text));
        // The length test comes before memcmp, so a marker cut off at the end of the data simply
        // does not match.
        return I + L <= N && memcmp(P + I, Text, size_t(L)) == 0;
    };
    qsizetype I = 0;
    while (I < N) {
        if (P[I] != '<') {
            ++I;
            continue;
        }
        // Comments and CDATA sections also begin with "<!", so both have to be tested before the
        // general "<!" branch that refuses the packet.
        if (StartsAt(I, "<!--")) {
            // The search starts past the four opening characters, so in "<!-->" the opening dashes
            // cannot also serve as the end. Skipping to the end keeps markup inside a comment from
            // counting towards depth.
            const qsizetype J = Bytes.indexOf("-->", I + 4);
            if (J < 0)
                return false;
            I = J + 3;
        } else if (StartsAt(I, "<![CDATA[")) {
            const qsizetype J = Bytes.indexOf("]]>", I + 9);
            if (J < 0)
                return false;
            I = J + 3;
        } else if (StartsAt(I, "<!")) {
            return false;  // DOCTYPE and other declarations
        } else if (StartsAt(I, "<?")) {
            const qsizetype J = Bytes.indexOf("?>", I + 2);
            if (J < 0)
                return false;
            I = J + 2;
        } else if (StartsAt(I, "</")) {
            const qsizetype J = Bytes.indexOf('>', I + 2);
            if (J < 0)
                return false;
            --Depth;
            I = J + 1;
        } else {
            // Walks a start tag to its closing '>'. Inside quotes neither '>' nor '=' counts, so
            // <a b="x>y=z"> has one attribute and ends at the last character.
            char Quote = 0;
            int Attributes = 0;
            qsizetype K = I + 1;
            for (; K < N; ++K) {
                const char C = P[K];
                if (Quote) {
                    if (C == Quote)
                        Quote = 0;
                } else if (C == '"' || C == '\'') {
                    Quote = C;
                } else if (C == '=') {
                    ++Attributes;
                } else if (C == '>') {
                    break;
                }
            }
            // K reaches N when the tag is never closed or a quote is left open, and then there is
            // no end to continue from.
            if (K >= N || Attributes > MaxAttributesPerElement)
                return false;
            // A self-closing element adds no depth, because the test for '/' stops the increment
            // from running. The 512th open level still passes and the 513th is refused.
            if (P[K - 1] != '/' && ++Depth > MaxElementDepth)
                return false;
            I = K + 1;
        }
    }
    return true;
}

bool IsNamespaceDeclaration(const QDomNode &Attr) {
    // Tests the written name and the prefix as well as the namespace, so a declaration is
    // recognised even if the DOM gives it no namespace URI.
    return Attr.nodeName() == QLatin1String("xmlns") || Attr.prefix() == QLatin1String("xmlns") ||
           Attr.namespaceURI() == XMLNSNamespace;
}

// Attributes that are RDF or XML syntax rather than properties.
bool IsSyntaxAttribute(const QDomNode &Attr) {
    // An attribute without a namespace cannot be assigned to a schema, so it counts as syntax too.
    // AttributeValue still reads such attributes by their plain name.
    return IsNamespaceDeclaration(Attr) || Attr.namespaceURI() == RDFNamespace ||
           Attr.namespaceURI() == XMLNamespace || Attr.namespaceURI().isEmpty();
}

// The DOM keeps attributes in no particular order; name order keeps loading
// (and so the generated packet) the same from run to run.
std::vector<QDomNode> PropertyAttributes(const QDomNode &Node) {
    std::vector<QDomNode> Result;
    const QDomNamedNodeMap Map = Node.attributes();
    for (int I = 0; I < Map.length(); ++I) {
        const QDomNode Attr = Map.item(I);
        if (!IsSyntaxAttribute(Attr))
            Result.push_back(Attr);
    }
    std::sort(Result.begin(), Result.end(),
              [](const QDomNode &A, const QDomNode &B) { return A.nodeName() < B.nodeName(); });
    return Result;
}

QString AttributeValue(const QDomElement &Element, const QString &URI, const QString &LocalName) {
    // The qualified attribute wins even when it is empty. Without one, the unqualified spelling is
    // tried, so both rdf:about and a bare about are found; with neither the result is empty.
    if (Element.hasAttributeNS(URI, LocalName))
        return Element.attributeNS(URI, LocalName);
    return Element.attribute(LocalName);
}

bool IsTextNode(const QDomNode &Node) { return Node.isText() || Node.isCDATASection(); }

QString TrimRight(const QString &Text) {
    qsizetype N = Text.size();
    // Cuts blanks and control characters from the end and keeps leading ones: "ab \r\n" becomes
    // "ab", while " ab" stays as it is.
    while (N > 0 && Text[N - 1] <= QChar(' '))
        --N;
    return Text.left(N);
}

// XML text: the five special characters as entities, CR as a character
// reference so it survives, and characters XML cannot carry at all dropped.
QString EscapeXML(const QString &Text) {
    QString Out;
    Out.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        // The continue statements inside the switch belong to the for loop, so a character that
        // was replaced skips the checks below. "a<b" followed by CR becomes "a&lt;b&#xD;".
        const QChar C = Text[I];
        switch (C.unicode()) {
        case '&': Out += QLatin1String("&amp;"); continue;
        case '"': Out += QLatin1String("&quot;"); continue;
        case '\'': Out += QLatin1String("&apos;"); continue;
        case '<': Out += QLatin1String("&lt;"); continue;
        case '>': Out += QLatin1String("&gt;"); continue;
        case '\r': Out += QLatin1String("&#xD;"); continue;
        default: break;
        }
        const char16_t U = C.unicode();
        // Tab and newline are the control characters that pass through here; CR was already
        // handled in the switch.
        if (U < 0x20 && U != '\t' && U != '\n')
            continue;
        if (U == 0xFFFE || U == 0xFFFF)
            continue;
        // Both halves of a surrogate pair are copied together and the index moves past the second,
        // so that the next round does not take it for a lone surrogate and drop it.
        if (C.isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
            Out += C;
            Out += Text[++I];
            continue;
        }
        // A surrogate without its partner is no character and has no valid UTF-8 form, so it is
        // dropped.
        if (C.isSurrogate())
            continue;
        Out += C;
    }
    return Out;
}

// Returns the whole content with the file closed again, which lets SaveToGraphic replace the same
// file afterwards.
QByteArray ReadFile(const QString &FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EReadError();
    return File.readAll();
}

void WriteFileAtomically(const QString &FileName, const QByteArray &Bytes) {
    QSaveFile File(FileName);
    // QSaveFile writes to a temporary file. When opening or writing fails the commit is not
    // reached, the temporary file is discarded and the old target stays.
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !CommitWholeFile(File))
        throw EWriteError();
}

QByteArray WithoutSignature(const QByteArray &Bytes) {
    // Data from a JPEG segment starts with the XMP signature, which is not part of the XML. Bytes
    // without it come back unchanged.
    return Bytes.startsWith(XMPSegmentHeader) ? Bytes.mid(XMPSegmentHeader.size()) : Bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Namespace table

QString XMPNamespacePreferredPrefix(TXMPNamespace Kind) {
    // A value outside the table gives a null string instead of reading past the array.
    return Kind >= 0 && Kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[Kind].Prefix) : QString();
}

QString XMPNamespaceURI(TXMPNamespace Kind) {
    return Kind >= 0 && Kind < NamespaceCount ? QString::fromLatin1(NamespaceTable[Kind].URI) : QString();
}

TXMPNamespace XMPNamespaceFromURI(const QString &URI) {
    // Built on first use: the known URIs sorted without regard to case.
    static const std::vector<std::pair<QString, TXMPNamespace>> Sorted = [] {
        std::vector<std::pair<QString, TXMPNamespace>> List;
        // Starting at xsRDF leaves out the row with the empty URI, so an empty URI is reported as
        // xsUnknown by the normal search.
        for (int K = xsRDF; K < NamespaceCount; ++K)
            List.emplace_back(QString::fromLatin1(NamespaceTable[K].URI), TXMPNamespace(K));
        std::sort(List.begin(), List.end(),
                  [](const auto &A, const auto &B) { return CompareURIs(A.first, B.first) < 0; });
        return List;
    }();
    auto It = std::lower_bound(Sorted.begin(), Sorted.end(), URI,
                               [](const auto &Entry, const QString &Key) { return CompareURIs(Entry.first, Key) < 0; });
    // lower_bound gives the first entry that is not smaller, which may be a different URI or the
    // end, so equality still has to be checked.
    if (It != Sorted.end() && CompareURIs(It->first, URI) == 0)
        return It->second;
    return xsUnknown;
}

// ---------------------------------------------------------------------------
// TXMPNamespaceInfo

TXMPNamespaceInfo::TXMPNamespaceInfo(const QString &Prefix, const QString &URI) { TakeOver(Prefix, URI); }

QString TXMPNamespaceInfo::Prefix() const {
    // A custom prefix goes before the table's. An unknown namespace may have no prefix at all; the
    // packet writer makes one up in that case.
    if (!FCustomPrefix.isEmpty() || FKind == xsUnknown)
        return FCustomPrefix;
    return XMPNamespacePreferredPrefix(FKind);
}

// For a known kind the table's spelling is returned even if a custom URI is stored. A packet that
// wrote the URI in another letter case therefore gets the standard form when it is generated
// again.
QString TXMPNamespaceInfo::URI() const { return FKind != xsUnknown ? XMPNamespaceURI(FKind) : FCustomURI; }

void TXMPNamespaceInfo::SetPrefix(const QString &Value) {
    if (Value == Prefix())
        return;
    // Setting an empty prefix on a known namespace brings its preferred prefix back, because
    // Prefix() falls through to the table.
    FCustomPrefix = Value;
    if (OnChange)
        OnChange();
}

// Nothing happens when both equal the current ones; a known URI under its
// preferred prefix drops the custom values; anything else is kept as custom.
void TXMPNamespaceInfo::TakeOver(const QString &NewPrefix, const QString &NewURI) {
    // Compares the effective values exactly, including the case of the URI. For a property this
    // decides whether it still counts as sharing its parent's namespace, since OnChange clears
    // that flag.
    if (NewPrefix == Prefix() && NewURI == URI())
        return;
    const TXMPNamespace NewKind = XMPNamespaceFromURI(NewURI);
    FKind = NewKind;
    if (NewKind != xsUnknown && XMPNamespacePreferredPrefix(NewKind) == NewPrefix) {
        FCustomPrefix.clear();
        FCustomURI.clear();
    } else {
        FCustomPrefix = NewPrefix;
        FCustomURI = NewURI;
    }
    if (OnChange)
        OnChange();
}

// Copies the values but neither copies nor calls OnChange. The handler is bound to one owner, so
// copying it would report changes to the wrong object.
void TXMPNamespaceInfo::Assign(const TXMPNamespaceInfo &Source) {
    FKind = Source.FKind;
    FCustomPrefix = Source.FCustomPrefix;
    FCustomURI = Source.FCustomURI;
}

bool TXMPNamespaceInfo::SameAs(const TXMPNamespaceInfo &Other) const {
    // Prefixes must match exactly, while URIs are compared without regard to case.
    return Prefix() == Other.Prefix() && CompareURIs(URI(), Other.URI()) == 0;
}

// ---------------------------------------------------------------------------
// TXMPProperty

TXMPProperty::TXMPProperty(TXMPSchema *Schema, TXMPProperty *ParentProperty)
    : FParentProperty(ParentProperty), FSchema(Schema) {
    // Starts with the parent's namespace, or the schema's at top level, so Schema must not be null
    // without a ParentProperty. The handler is set after the copy, so that creating a property
    // does not count as giving it its own namespace.
    FNamespaceInfo.Assign(ParentProperty ? ParentProperty->FNamespaceInfo : Schema->FNamespaceInfo);
    // A namespace of its own is no longer the parent's.
    FNamespaceInfo.OnChange = [this] {
        FParentNamespace = false;
        Changed();
    };
}

TXMPProperty::~TXMPProperty() = default;

// Changes travel from property to schema to packet, where the cached XML is dropped and listeners
// are told. Code that sets fields directly has to call this itself, or the next save writes the
// old text.
void TXMPProperty::Changed() {
    if (FSchema)
        FSchema->Changed();
}

// Depends on the parent's current kind, so it can change for a property without that property
// being touched. Fields of a structure are not items.
bool TXMPProperty::IsArrayItem() const {
    return FParentProperty && (FParentProperty->FKind == xpAltArray || FParentProperty->FKind == xpBagArray ||
                               FParentProperty->FKind == xpSeqArray);
}

void TXMPProperty::SetName(const QString &Value) {
    if (Value == FName)
        return;
    FName = Value;
    Changed();
}

bool TXMPProperty::SupportsSubProperties() const { return FKind != xpSimple; }

// Alternative arrays count as named because the name of an item is its language tag. Bag and
// sequence items are told apart by position.
bool TXMPProperty::HasNamedSubProperties() const { return FKind == xpStructure || FKind == xpAltArray; }

// The index counts from 0, so the third unnamed entry becomes "SubProp2".
QString TXMPProperty::GenerateSubPropertyName(int Index) const { return QStringLiteral("SubProp%1").arg(Index); }

void TXMPProperty::SetKind(TXMPPropertyKind Value) {
    if (Value == FKind)
        return;
    FKind = Value;
    switch (Value) {
    case xpSimple:
        // Destroys the whole subtree, so pointers obtained earlier to these sub-properties are no
        // longer valid.
        FSubProperties.clear();
        break;
    case xpStructure:
    case xpAltArray:
        // These kinds find their entries by name, so entries that had none as bag or sequence
        // items get one. FName is set directly so that the change of kind is reported once at the
        // end, not once per entry.
        for (size_t I = 0; I < FSubProperties.size(); ++I)
            if (FSubProperties[I]->FName.isEmpty())
                FSubProperties[I]->FName = GenerateSubPropertyName(int(I));
        break;
    case xpBagArray:
    case xpSeqArray:
        // Names have no meaning in a bag or sequence and are lost here. Switching back to a named
        // kind gives generated names, not the earlier ones.
        for (auto &Sub : FSubProperties)
            Sub->FName.clear();
        break;
    }
    Changed();
}

TXMPProperty *TXMPProperty::SubProperty(int Index) const {
    if (Index < 0 || Index >= SubPropertyCount())
        throw std::out_of_range("XMP sub-property index out of range");
    // The property keeps ownership; the pointer is good until the entry is removed.
    return FSubProperties[size_t(Index)].get();
}

// Neither checks the kind nor reports a change, which leaves both to the callers. The loader
// relies on this to add entries whose name is not known yet.
TXMPProperty *TXMPProperty::NewSubProperty(const QString &Name) {
    auto Sub = std::unique_ptr<TXMPProperty>(new TXMPProperty(FSchema, this));
    // A name given for a bag or sequence item is dropped.
    Sub->FName = HasNamedSubProperties() ? Name : QString();
    FSubProperties.push_back(std::move(Sub));
    return FSubProperties.back().get();
}

void TXMPProperty::SetSubPropertyCount(int Value) {
    Value = std::max(Value, 0);
    // Comes before the kind check, so setting a count of 0 on a simple property does nothing
    // instead of throwing.
    if (Value == SubPropertyCount())
        return;
    if (!SupportsSubProperties())
        throw EInvalidXMPOperation("Property type does not support sub-properties");
    if (Value < SubPropertyCount()) {
        // Shrinking destroys entries from the end and leaves the earlier ones, with their
        // pointers, as they were.
        FSubProperties.resize(size_t(Value));
    } else {
        // New names follow from the current count: growing a structure from 2 to 4 entries adds
        // "SubProp2" and "SubProp3".
        while (SubPropertyCount() < Value)
            NewSubProperty(GenerateSubPropertyName(SubPropertyCount()));
    }
    Changed();
}

TXMPProperty *TXMPProperty::AddSubProperty(const QString &Name) {
    if (!SupportsSubProperties())
        throw EInvalidXMPOperation("Property type does not support sub-properties");
    // An unnamed field of a structure or alternative could not be found again or written as an
    // element. For bags and sequences an empty name is accepted, as it would be dropped in any
    // case.
    if (HasNamedSubProperties() && Name.isEmpty())
        throw EInvalidXMPOperation("Sub-properties must be named");
    TXMPProperty *Sub = NewSubProperty(Name);
    Changed();
    return Sub;
}

bool TXMPProperty::FindSubProperty(const QString &Name, TXMPProperty *&Property) const {
    // The comparison respects case and the first match wins. On failure Property is set to null,
    // so callers need not initialise it.
    for (const auto &Sub : FSubProperties)
        if (Sub->FName == Name) {
            Property = Sub.get();
            return true;
        }
    Property = nullptr;
    return false;
}

bool TXMPProperty::RemoveSubProperty(const QString &Name) {
    for (auto It = FSubProperties.begin(); It != FSubProperties.end(); ++It)
        if ((*It)->FName == Name) {
            // The entry is destroyed before the change is reported. The loop must end here because
            // erasing invalidates the iterator.
            FSubProperties.erase(It);
            Changed();
            return true;
        }
    return false;
}

// Reading never adds anything: a missing default item just gives Default.
QString TXMPProperty::ReadValue(const QString &Default) const {
    switch (FKind) {
    case xpSimple:
        // An empty value cannot be told from a missing one: both give Default.
        return FValue.isEmpty() ? Default : FValue;
    case xpStructure:
        return Default;
    case xpAltArray: {
        TXMPProperty *Item;
        return FindSubProperty(DefaultLanguage, Item) ? Item->ReadValue(Default) : Default;
    }
    case xpBagArray:
    case xpSeqArray:
        if (FSubProperties.empty())
            return Default;
        // A single item behaves like a simple property and gets the caller's Default. With several
        // items the default is not applied to each, so "a", "" and "c" read as "a,,c".
        if (FSubProperties.size() == 1)
            return FSubProperties.front()->ReadValue(Default);
        QStringList Items;
        for (const auto &Sub : FSubProperties)
            Items << Sub->ReadValue();
        return Items.join(QLatin1Char(','));
    }
    return Default;
}

int TXMPProperty::ReadValue(int Default) const {
    bool Ok = false;
    // An empty default is used for the text, so a missing value fails to convert and gives the
    // caller's Default. Text that is no number, or too large for an int, does the same.
    const int Value = ReadValue(QString()).trimmed().toInt(&Ok);
    return Ok ? Value : Default;
}

bool TXMPProperty::ReadValue(bool Default) const {
    const QString Text = ReadValue(QString()).trimmed();
    // The words are accepted in either letter case. Text other than these words and digits,
    // including an empty value, gives Default rather than false.
    if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1"))
        return true;
    if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0"))
        return false;
    return Default;
}

void TXMPProperty::WriteValue(const QString &Value) {
    switch (FKind) {
    case xpSimple:
        // Writing the value already held reports nothing, so a loaded packet keeps its original
        // text.
        if (Value != FValue) {
            FValue = Value;
            Changed();
        }
        return;
    case xpStructure:
        throw EInvalidXMPOperation("Cannot assign a single value to a structure property");
    case xpAltArray: {
        TXMPProperty *Item;
        if (!FindSubProperty(DefaultLanguage, Item))
            Item = AddSubProperty(DefaultLanguage);
        // An existing default item may have been loaded as a structure or an array, and then
        // writing a single value would throw or split it. Making it simple first avoids both.
        Item->SetKind(xpSimple);
        Item->WriteValue(Value);
        return;
    }
    case xpBagArray:
    case xpSeqArray: {
        QStringList Items;
        qsizetype Start = 0;
        // The loop runs one step past the last character so that the final piece is added too; the
        // size test comes first and protects the index. "a,b;c" gives three items and an empty
        // string gives one empty item.
        for (qsizetype I = 0; I <= Value.size(); ++I)
            if (I == Value.size() || Value[I] == QLatin1Char(',') || Value[I] == QLatin1Char(';')) {
                Items << Value.mid(Start, I - Start);
                Start = I + 1;
            }
        // Existing items are reused in place and surplus ones at the end are removed. Each is made
        // simple before it is written, for the same reason as the default item of an alternative.
        SetSubPropertyCount(int(Items.size()));
        for (int I = 0; I < int(Items.size()); ++I) {
            FSubProperties[size_t(I)]->SetKind(xpSimple);
            FSubProperties[size_t(I)]->WriteValue(Items[I]);
        }
        return;
    }
    }
}

void TXMPProperty::WriteValue(int Value) { WriteValue(QString::number(Value)); }

void TXMPProperty::WriteValue(bool Value) {
    // Uses a spelling that ReadValue(bool) recognises.
    WriteValue(Value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TXMPProperty::UpdateSubProperty(const QString &Name, TXMPPropertyKind SubKind, const QString &Value) {
    // An empty value means removal, and removing a name that does not exist is harmless. The int
    // and bool overloads still store 0 and false, because their text is not empty.
    if (Value.isEmpty()) {
        RemoveSubProperty(Name);
        return;
    }
    TXMPProperty *Sub;
    if (!FindSubProperty(Name, Sub))
        Sub = AddSubProperty(Name);
    // The kind is set first because it decides how WriteValue uses the text. SubKind must not be
    // xpStructure for a non-empty Value, since WriteValue throws for a structure.
    Sub->SetKind(SubKind);
    Sub->WriteValue(Value);
}

void TXMPProperty::UpdateSubProperty(const QString &Name, const QString &Value) {
    UpdateSubProperty(Name, xpSimple, Value);
}

void TXMPProperty::UpdateSubProperty(const QString &Name, int Value) {
    UpdateSubProperty(Name, xpSimple, QString::number(Value));
}

void TXMPProperty::UpdateSubProperty(const QString &Name, bool Value) {
    UpdateSubProperty(Name, xpSimple, Value ? QStringLiteral("True") : QStringLiteral("False"));
}

// ---------------------------------------------------------------------------
// TXMPSchema

TXMPSchema::TXMPSchema(TXMPPacket *Owner, const TXMPNamespaceInfo &Info) : FOwner(Owner) {
    FNamespaceInfo.Assign(Info);
    FNamespaceInfo.OnChange = [this] { Changed(); };
}

TXMPSchema::~TXMPSchema() = default;

void TXMPSchema::Changed() {
    if (FOwner)
        FOwner->Changed();
}

TXMPProperty *TXMPSchema::Property(int Index) const {
    if (Index < 0 || Index >= PropertyCount())
        throw std::out_of_range("XMP property index out of range");
    return FProperties[size_t(Index)].get();
}

TXMPProperty *TXMPSchema::AddProperty(const QString &Name) {
    // Properties added by hand need a prefix to be written under. The loader is exempt because a
    // packet may use a default namespace, which has none.
    if (!FLoadingProperty && PreferredPrefix().isEmpty())
        throw EInvalidXMPOperation("The schema's PreferredPrefix property must be set before a new item can be added");
    auto Property = std::unique_ptr<TXMPProperty>(new TXMPProperty(this, nullptr));
    Property->FName = Name;
    FProperties.push_back(std::move(Property));
    Changed();
    return FProperties.back().get();
}

bool TXMPSchema::FindProperty(const QString &Name, TXMPProperty *&Property) const {
    for (const auto &Item : FProperties)
        if (Item->FName == Name) {
            Property = Item.get();
            return true;
        }
    Property = nullptr;
    return false;
}

TXMPProperty *TXMPSchema::FindOrAddProperty(const QString &Name) {
    TXMPProperty *Property;
    // The look-up comes first because AddProperty does not check for an existing name and would
    // add a second property.
    return FindProperty(Name, Property) ? Property : AddProperty(Name);
}

bool TXMPSchema::RemoveProperty(const QString &Name) {
    for (auto It = FProperties.begin(); It != FProperties.end(); ++It)
        if ((*It)->FName == Name) {
            // Removes the first match and stops; RemoveProperties repeats the call to get rid of
            // duplicates.
            FProperties.erase(It);
            Changed();
            return true;
        }
    return false;
}

int TXMPSchema::RemoveProperties(const QStringList &Names) {
    int Removed = 0;
    // Repeats until the name is gone, since a loaded packet may hold the same name more than once.
    // Each duplicate counts: one name present twice adds 2 to the result.
    for (const QString &Name : Names)
        while (RemoveProperty(Name))
            ++Removed;
    return Removed;
}

// ---------------------------------------------------------------------------
// Loading: DOM nodes into schemas and properties.

class TXMPLoader {
public:
    static void LoadDescription(TXMPPacket &Packet, const QDomElement &Description) {
        // A packet may spread its properties over several rdf:Description elements, which are
        // merged here. The first non-empty about value is kept for all of them.
        if (Packet.FAboutAttributeValue.isEmpty())
            Packet.FAboutAttributeValue = AttributeValue(Description, RDFNamespace, QStringLiteral("about"));
        // Simple properties may be written in short form as attributes of rdf:Description. They
        // load before the child elements, so they come first in their schemas.
        for (const QDomNode &Attr : PropertyAttributes(Description))
            LoadSchemaProperty(Packet, Attr);
        for (QDomElement Child = Description.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement())
            if (!Child.namespaceURI().isEmpty())
                LoadSchemaProperty(Packet, Child);
    }

private:
    static void LoadSchemaProperty(TXMPPacket &Packet, const QDomNode &Node) {
        TXMPSchema *Schema = Packet.FindOrAddSchemaNoParse(Node.namespaceURI());
        // The first property of a schema sets the prefix for the whole schema. A later one with
        // another prefix keeps its own through TakeOverNamespace.
        if (Schema->FProperties.empty())
            Schema->FNamespaceInfo.TakeOver(Node.prefix(), Node.namespaceURI());
        // The flag is raised for this one call, so that AddProperty accepts a schema without a
        // prefix. The property starts nameless and LoadProperty fills it in. No existing name is
        // looked for, so a repeated element becomes a second property.
        Schema->FLoadingProperty = true;
        TXMPProperty *Property = Schema->AddProperty(QString());
        Schema->FLoadingProperty = false;
        LoadProperty(*Property, Node, 1);
    }

    static void TakeOverNamespace(TXMPProperty &Property, const QDomNode &Node) {
        // Names are written out later without escaping, so they must be well-formed when they come
        // in. An empty prefix is allowed, as it just means a default namespace.
        if (!IsNCName(Node.localName()) || (!Node.prefix().isEmpty() && !IsNCName(Node.prefix())))
            throw TRefused();
        Property.FName = Node.localName();
        // Taking over a different prefix or URI clears FParentNamespace.
        Property.FNamespaceInfo.TakeOver(Node.prefix(), Node.namespaceURI());
    }

    static bool IsNamed(const QDomNode &Node, const char *QualifiedName) {
        // Both the namespace and the literal "rdf:" spelling must match. The same element under
        // another prefix is treated as an ordinary one.
        return Node.namespaceURI() == RDFNamespace && Node.nodeName() == QLatin1String(QualifiedName);
    }

    // Works in two steps: first find the kind of the property and the node that holds its content,
    // then load the sub-properties from that node by recursion. Node may be an attribute, for
    // which Element is null and the RDF attribute look-ups are skipped.
    static void LoadProperty(TXMPProperty &Property, const QDomNode &Node, int Depth) {
        // Top-level properties have depth 1, so 128 levels load and the next one refuses the whole
        // packet. TryParse catches the exception.
        if (Depth > MaxPropertyDepth)
            throw TRefused();
        // An array item is written as rdf:li, which says nothing about its name or namespace. It
        // keeps the language tag or empty name it was created with, and its parent's namespace.
        if (!Property.IsArrayItem())
            TakeOverNamespace(Property, Node);
        QDomNode Container;
        bool FromAttributes = false;
        const QDomElement Element = Node.toElement();
        // With rdf:parseType="Resource" the fields are direct children of the element, without an
        // rdf:Description in between.
        if (!Element.isNull() && Element.attributeNS(RDFNamespace, QStringLiteral("parseType")) == QLatin1String("Resource")) {
            Property.FKind = xpStructure;
            Container = Node;
        } else {
            QDomNode LastText;
            // The first child element decides the kind, and the loop ends there. Text is kept only
            // if no element follows it, so the line breaks used for indenting before a container
            // do not become the value.
            for (QDomNode Child = Node.firstChild(); !Child.isNull(); Child = Child.nextSibling()) {
                if (IsTextNode(Child)) {
                    LastText = Child;
                    continue;
                }
                if (!Child.isElement())
                    continue;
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
                    // A nested rdf:Description may carry fields as attributes as well as child
                    // elements; the array containers have no such short form.
                    FromAttributes = Property.FKind == xpStructure;
                }
                LastText = QDomNode();  // an element of another name gives an empty value
                break;
            }
            if (Property.FKind == xpSimple) {
                if (!LastText.isNull()) {
                    Property.FValue = LastText.nodeValue();
                } else if (!Element.isNull() && !Node.hasChildNodes()) {
                    // An element with no content at all can still hold data in its attributes.
                    // Property attributes make it a structure: <a:b c:d="1"/> gets one field d
                    // with value 1. Otherwise the rdf:resource value is used, which is empty when
                    // absent.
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
        // From here on the kind must be final, because NewSubProperty and IsArrayItem both look at
        // it while the sub-properties load.
        if (Property.FKind == xpSimple || Container.isNull())
            return;
        // NewSubProperty is used instead of AddSubProperty because the field's name is not known
        // until LoadProperty reads it, and AddSubProperty refuses an empty name in a structure.
        if (FromAttributes)
            for (const QDomNode &Attr : PropertyAttributes(Container))
                LoadProperty(*Property.NewSubProperty(QString()), Attr, Depth + 1);
        for (QDomElement Child = Container.firstChildElement(); !Child.isNull(); Child = Child.nextSiblingElement()) {
            if (Property.FKind == xpStructure) {
                // A field without a namespace could not be written back under a prefix, so it is
                // skipped, as at the top level.
                if (Child.namespaceURI().isEmpty())
                    continue;
                LoadProperty(*Property.NewSubProperty(QString()), Child, Depth + 1);
                continue;
            }
            if (!IsNamed(Child, "rdf:li"))
                continue;
            QString Language;
            if (Property.FKind == xpAltArray) {
                // The language is the item's name in an alternative, so an item without xml:lang
                // has nothing to be found by and is left out.
                if (!Child.hasAttributeNS(XMLNamespace, QStringLiteral("lang")))
                    continue;
                Language = Child.attributeNS(XMLNamespace, QStringLiteral("lang"));
            }
            TXMPProperty *Item = Property.NewSubProperty(Language);
            Item->FName = Language;
            LoadProperty(*Item, Child, Depth + 1);
        }
    }
};

// ---------------------------------------------------------------------------
// TXMPPacket

TXMPPacket::TXMPPacket() = default;
TXMPPacket::~TXMPPacket() = default;

void TXMPPacket::Changed() {
    // While a packet is being built by the loader, neither the cache nor the listeners are
    // touched.
    if (FLoading)
        return;
    // Dropping the cache makes the next RawXML call generate new text from the schemas.
    FRawXMLCache.clear();
    if (OnChange)
        OnChange(*this);
}

// Empties the packet without telling listeners. Callers that must report the change do so
// themselves, as Clear does.
void TXMPPacket::ClearQuietly(bool KeepLazyData) {
    FSchemas.clear();
    FAboutAttributeValue.clear();
    FRawXMLCache.clear();
    if (!KeepLazyData) {
        FDataToLazyLoad.reset();
        FLazyBytes.clear();
    }
}

void TXMPPacket::Clear() {
    ClearQuietly();
    Changed();
}

// A held block counts as content even though it has not been parsed, so asking this does not cause
// a parse.
bool TXMPPacket::Empty() const { return !FDataToLazyLoad && FSchemas.empty(); }

// A held block is parsed on first look. When its parse fails the block stays
// held (and is written back unchanged), and the failure is reported to the
// operation that caused the parse.
void TXMPPacket::NeedLazyDataParsed() {
    // The second test stops a nested call: TryParse notifies listeners, and one that looks at the
    // schemas would come back here in the middle of the load.
    if (!FDataToLazyLoad || FParsingLazyData)
        return;
    FParsingLazyData = true;
    // A separate copy is needed because TryParse may clear FLazyBytes while still working on the
    // data. The error handler below uses it too.
    const QByteArray Bytes = FLazyBytes;
    const bool Parsed = TryParse(Bytes);
    FParsingLazyData = false;
    if (Parsed)
        return;
    // With a handler set there is no exception: the handler gets the raw bytes from their start,
    // and the calling operation then goes on with whatever the packet holds.
    if (OnLoadError) {
        QBuffer Source;
        Source.setData(Bytes);
        Source.open(QIODevice::ReadOnly);
        OnLoadError(*this, Source);
        return;
    }
    throw EInvalidXMPPacket();
}

void TXMPPacket::SetDataToLazyLoad(const std::shared_ptr<IMetadataBlock> &Value) {
    // Setting the block already held keeps what has been done with it; another block, or null,
    // first empties the packet. Listeners are not told in either case.
    if (Value == FDataToLazyLoad)
        return;
    ClearQuietly();
    if (!Value)
        return;
    // The bytes are fetched now, but parsing waits for the first look at the content. A packet
    // that is merely copied or saved is never parsed.
    FLazyBytes = Value->Data().data();
    FDataToLazyLoad = Value;
}

int TXMPPacket::SchemaIndex(const QString &URI, bool &Found) const {
    // FSchemas is kept sorted by URI. If the URI is missing, the result is where it belongs: with
    // schemas A and C, looking for B gives 1 and Found is false. Inserting anywhere else would
    // break later searches.
    auto It = std::lower_bound(FSchemas.begin(), FSchemas.end(), URI,
                               [](const auto &Schema, const QString &Key) { return CompareURIs(Schema->URI(), Key) < 0; });
    Found = It != FSchemas.end() && CompareURIs((*It)->URI(), URI) == 0;
    return int(It - FSchemas.begin());
}

TXMPSchema *TXMPPacket::FindOrAddSchemaNoParse(const QString &URI) {
    bool Found;
    const int Index = SchemaIndex(URI, Found);
    if (Found)
        return FSchemas[size_t(Index)].get();
    const TXMPNamespace Kind = XMPNamespaceFromURI(URI);
    // An unknown URI gets no prefix, so outside loading the caller has to set one before
    // AddProperty accepts a property.
    TXMPNamespaceInfo Info = Kind != xsUnknown ? TXMPNamespaceInfo(Kind) : TXMPNamespaceInfo(QString(), URI);
    auto Schema = std::unique_ptr<TXMPSchema>(new TXMPSchema(this, Info));
    // The pointer is taken before ownership moves into the vector. It stays good when further
    // schemas are inserted, because only the owning pointers shift.
    TXMPSchema *Result = Schema.get();
    FSchemas.insert(FSchemas.begin() + Index, std::move(Schema));
    Changed();
    return Result;
}

bool TXMPPacket::FindSchema(const QString &URI, TXMPSchema *&Schema) {
    // Look-ups from outside parse a held block first, since its schemas do not exist until then.
    // If that parse fails without a handler, this call throws.
    NeedLazyDataParsed();
    bool Found;
    const int Index = SchemaIndex(URI, Found);
    Schema = Found ? FSchemas[size_t(Index)].get() : nullptr;
    return Found;
}

bool TXMPPacket::FindSchema(TXMPKnownNamespace Kind, TXMPSchema *&Schema) {
    return FindSchema(XMPNamespaceURI(Kind), Schema);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(const QString &URI) {
    // Must come before the schema is added: a later parse replaces all schemas and would throw the
    // new one away.
    NeedLazyDataParsed();
    return FindOrAddSchemaNoParse(URI);
}

TXMPSchema *TXMPPacket::FindOrAddSchema(TXMPKnownNamespace Kind) { return FindOrAddSchema(XMPNamespaceURI(Kind)); }

int TXMPPacket::SchemaCount() {
    NeedLazyDataParsed();
    return int(FSchemas.size());
}

TXMPSchema *TXMPPacket::Schema(int Index) {
    NeedLazyDataParsed();
    if (Index < 0 || Index >= int(FSchemas.size()))
        throw std::out_of_range("XMP schema index out of range");
    return FSchemas[size_t(Index)].get();
}

std::vector<TXMPSchema *> TXMPPacket::Schemas() {
    // Returns a snapshot of pointers that the packet still owns. They become invalid when the
    // packet is cleared or loaded again.
    NeedLazyDataParsed();
    std::vector<TXMPSchema *> Result;
    for (const auto &Schema : FSchemas)
        Result.push_back(Schema.get());
    return Result;
}

QString TXMPPacket::AboutAttributeValue() {
    NeedLazyDataParsed();
    return FAboutAttributeValue;
}

void TXMPPacket::SetAboutAttributeValue(const QString &Value) {
    // Parsing later would overwrite the new value with the one from the held block.
    NeedLazyDataParsed();
    if (Value == FAboutAttributeValue)
        return;
    FAboutAttributeValue = Value;
    Changed();
}

// The data passes through a fixed order of steps: strip the signature, pre-scan, build the DOM,
// find the RDF element, load into a separate packet, then take that over. Until the last step a
// failure just returns false and leaves this packet alone.
bool TXMPPacket::TryParse(const QByteArray &Source) {
    QByteArray Bytes = WithoutSignature(Source);
    // XML cannot contain NUL, so these bytes become blanks. This happens before the pre-scan so
    // that the scan and the DOM see the same bytes.
    Bytes.replace('\0', ' ');
    if (!PassesPreScan(Bytes))
        return false;
    QDomDocument Document;
    // The second argument turns on namespace processing. Without it namespaceURI and localName
    // would be empty and the loader would recognise nothing.
    if (!Document.setContent(Bytes, true))
        return false;
    QDomElement RDF;
    // The RDF element may be the root itself or a direct child of an xmpmeta or xapmeta root. An
    // RDF element without descriptions still counts as a success and gives an empty packet.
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
    if (RDF.isNull())
        return false;

    // Built aside first, so that a packet refused half-way leaves this one as it was.
    TXMPPacket Loaded;
    // Stays set for the whole life of this temporary packet, so the many additions during loading
    // report nothing.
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
    // The schemas still point to Loaded, which is destroyed on return. The properties need no such
    // change, because the schema objects they point to have not moved.
    for (auto &Schema : FSchemas)
        Schema->FOwner = this;
    FAboutAttributeValue = Loaded.FAboutAttributeValue;
    // Keeps the loaded text, so a packet that is not changed is saved as it came. Without the
    // xpacket wrapper the DOM's own output is kept, with -1 so that no whitespace is added.
    FRawXMLCache = Bytes.startsWith("<?xpacket ") ? Bytes : Document.toByteArray(-1);
    // Listeners hear of the load; the cache of the loaded bytes stays.
    if (OnChange)
        OnChange(*this);
    return true;
}

bool TXMPPacket::TryLoadFromStream(QIODevice &Stream) { return TryParse(Stream.readAll()); }

void TXMPPacket::LoadFromStream(QIODevice &Stream) {
    // The failed attempt reads the stream to its end, so the position is remembered to let the
    // error handler read the same data again.
    const qint64 Start = Stream.pos();
    if (TryLoadFromStream(Stream))
        return;
    if (OnLoadError) {
        Stream.seek(Start);
        OnLoadError(*this, Stream);
        return;
    }
    throw EInvalidXMPPacket();
}

bool TXMPPacket::TryLoadFromBytes(const QByteArray &Bytes) { return TryParse(Bytes); }

void TXMPPacket::LoadFromBytes(const QByteArray &Bytes) {
    // The bytes go through a buffer because LoadFromStream, and with it the error handler, works
    // on a stream.
    QBuffer Buffer;
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    LoadFromStream(Buffer);
}

// The result says whether the format was recognised, not whether XMP was found: a JPEG, PSD or
// TIFF without XMP empties the packet and still gives true. A damaged packet goes through the
// usual load error path.
bool TXMPPacket::LoadFromGraphic(QIODevice &Stream) {
    if (HasJPEGHeader(Stream)) {
        auto Parser = JPEGHeader(Stream, TJPEGMarkers{jmApp1});
        while (Parser->MoveNext()) {
            auto Segment = Parser->Current();
            // The first XMP segment is taken and later ones are not looked at.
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
        std::shared_ptr<ITiffParser> Parser = ParseTiff(Stream);
        TTiffParserEnumerator Directories = Parser->GetEnumerator();
        // Only the first directory is searched for the XMP tag.
        if (Directories.MoveNext())
            for (const TTiffTagInfo &Info : Directories.Current()->TagInfo())
                if (Info.ID == TiffXMPTagID && Info.IsWellFormed() && Info.ElementCount >= 0) {
                    const qint64 Start = Parser->BasePosition() + Info.DataOffset;
                    // Data that would run past the end of the stream is not read; the file is then
                    // treated as having no XMP.
                    if (Start + Info.DataSize() > Stream.size())
                        break;
                    Stream.seek(Start);
                    QByteArray Bytes(Info.DataSize(), Qt::Uninitialized);
                    ReadBuffer(Stream, Bytes.data(), Bytes.size());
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
    QBuffer Buffer;
    Buffer.setData(ReadFile(FileName));
    Buffer.open(QIODevice::ReadOnly);
    return LoadFromGraphic(Buffer);
}

void TXMPPacket::LoadFromJPEG(QIODevice &Stream) {
    // LoadFromGraphic would accept other formats too, so the header is checked here first.
    if (!HasJPEGHeader(Stream))
        throw EInvalidJPEGHeader();
    LoadFromGraphic(Stream);
}

void TXMPPacket::LoadFromJPEG(const QString &FileName) {
    QBuffer Buffer;
    Buffer.setData(ReadFile(FileName));
    Buffer.open(QIODevice::ReadOnly);
    LoadFromJPEG(Buffer);
}

// The file itself has to be an XMP packet; for images there is LoadFromGraphic.
void TXMPPacket::LoadFromFile(const QString &FileName) { LoadFromBytes(ReadFile(FileName)); }

void TXMPPacket::Assign(const TXMPPacket *Source) {
    if (!Source) {
        Clear();
        return;
    }
    if (Source == this)
        return;
    // A source that has not been parsed yet passes on its held block, so neither packet has to
    // parse it now. Listeners of this packet are not told.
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
    // Going through the text gives this packet its own schemas and properties, with nothing shared
    // between the two trees.
    LoadFromBytes(Source->RawXML());
}

void TXMPPacket::Assign(const QStringList &Lines) {
    QString Text;
    for (const QString &Line : Lines)
        Text += Line + QLatin1Char('\n');
    LoadFromBytes(Text.toUtf8());
}

QByteArray TXMPPacket::RawXML() const {
    // Three sources in order: the cached text, the held block as it is, and newly generated text.
    // A held block is not parsed here, so reading the raw text does not alter the packet.
    if (!FRawXMLCache.isEmpty())
        return FRawXMLCache;
    if (FDataToLazyLoad)
        return WithoutSignature(FLazyBytes);
    FRawXMLCache = Generate();
    return FRawXMLCache;
}

// With no block held, the next save writes the generated layout instead of the text that was
// loaded.
void TXMPPacket::ResetRawXMLCache() { FRawXMLCache.clear(); }

void TXMPPacket::SaveToStream(QIODevice &Stream) const {
    // A held block is written byte for byte, without the trailing blank added below.
    if (FRawXMLCache.isEmpty() && FDataToLazyLoad) {
        WriteRawBytes(Stream, WithoutSignature(FLazyBytes));
        return;
    }
    const QByteArray Bytes = RawXML();
    WriteRawBytes(Stream, Bytes);
    // Generated text already ends with a blank, so one is added just for loaded text that lacks
    // it.
    if (!Bytes.endsWith(' '))
        WriteByte(Stream, ' ');
}

QByteArray TXMPPacket::SaveToBytes() const {
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    SaveToStream(Buffer);
    return Buffer.data();
}

void TXMPPacket::SaveToFile(const QString &FileName) const { WriteFileAtomically(FileName, SaveToBytes()); }

void TXMPPacket::SaveToGraphic(QIODevice &InStream, QIODevice &Dest) const {
    if (!HasJPEGHeader(InStream))
        throw EUnsupportedGraphicFormat();
    // Built in memory first: a packet too large for a segment raises before
    // anything reaches Dest.
    QBuffer OutStream;
    OutStream.open(QIODevice::WriteOnly);
    const qint64 Start = InStream.pos();
    // Where the XMP goes: in place of the first XMP segment, else before the
    // first segment that is neither JFIF nor EXIF.
    std::vector<std::shared_ptr<IFoundJPEGSegment>> XMPSegments;
    qint64 InsertPos = -1;
    {
        // The first pass only records positions; copying happens afterwards, when the insert
        // position and all old XMP segments are known.
        auto Parser = JPEGHeader(InStream, TJPEGMarkers::All());
        while (Parser->MoveNext()) {
            auto Segment = Parser->Current();
            if (Segment->MarkerNum() == jmApp1 && Segment->IsXMPBlock(true)) {
                XMPSegments.push_back(Segment);
                if (InsertPos < 0)
                    InsertPos = Segment->Offset();
            } else if (InsertPos < 0 && Segment->MarkerNum() != jmApp0 &&
                       !(Segment->MarkerNum() == jmApp1 && Segment->IsExifBlock(true))) {
                InsertPos = Segment->Offset();
            }
            // The compressed image data begins after this marker, so the search for segments ends
            // here.
            if (Segment->MarkerNum() == jmSOS)
                break;
        }
    }
    // No suitable segment was found, so the new one goes after everything else.
    if (InsertPos < 0)
        InsertPos = InStream.size();
    // Stays empty for an empty packet. The old XMP segments are then removed and nothing takes
    // their place.
    QByteArray Segment;
    if (!Empty())
        Segment = XMPSegmentHeader + SaveToBytes();
    // CopyPos marks how far the input has been dealt with, whether copied or skipped. CopyTo
    // copies from there up to its target and does nothing if the target is not ahead.
    qint64 CopyPos = Start;
    bool Written = false;
    auto CopyTo = [&](qint64 To) {
        if (To > CopyPos) {
            InStream.seek(CopyPos);
            CopyStreamBytes(OutStream, InStream, To - CopyPos);
        }
    };
    auto WriteNew = [&]() {
        if (!Written && !Segment.isEmpty())
            WriteJPEGSegment(OutStream, jmApp1, Segment);
        // Set even if there was nothing to write, because it means the insert position has been
        // passed.
        Written = true;
    };
    // Copies what lies between the old XMP segments and leaves the segments out. With one at
    // offset 20, 100 bytes long, and InsertPos 20: bytes up to 20 are copied, the new segment is
    // written, and copying resumes at 120.
    for (const auto &Old : XMPSegments) {
        if (Old->Offset() >= InsertPos && !Written) {
            CopyTo(InsertPos);
            CopyPos = InsertPos;
            WriteNew();
        }
        CopyTo(Old->Offset());
        CopyPos = Old->Offset() + Old->TotalSize();
    }
    // Happens when there was no old XMP segment, since InsertPos is never behind the first one.
    if (!Written) {
        CopyTo(InsertPos);
        CopyPos = std::max(CopyPos, InsertPos);
        WriteNew();
    }
    CopyTo(InStream.size());
    WriteRawBytes(Dest, OutStream.data());
}

// The input is read completely and the result built in memory before the file is replaced. An
// unsupported format or an oversized packet throws while the file is still untouched.
void TXMPPacket::SaveToGraphic(const QString &FileName) const {
    QBuffer In;
    In.setData(ReadFile(FileName));
    In.open(QIODevice::ReadOnly);
    QBuffer Out;
    Out.open(QIODevice::WriteOnly);
    SaveToGraphic(In, Out);
    WriteFileAtomically(FileName, Out.data());
}

// ---------------------------------------------------------------------------
// Generation

namespace {

// Turns the property tree into indented RDF text. One writer serves a whole packet, so the
// prefixes it makes up stay the same from schema to schema.
class TPacketWriter {
public:
    QString Text;

    void Schema(const TXMPSchema &Schema, const QString &About) {
        // The values go into one arg() call with several arguments, which fills the places in a
        // single pass. A "%2" inside the about text is therefore not taken for a placeholder.
        Text += QStringLiteral("\t\t<rdf:Description rdf:about=\"%1\" xmlns:%2=\"%3\">\n")
                    .arg(EscapeXML(About), PrefixOf(Schema.NamespaceInfo()), EscapeXML(Schema.URI()));
        for (TXMPProperty *Property : Schema)
            Write(*Property, 3, Schema.NamespaceInfo());
        Text += QLatin1String("\t\t</rdf:Description>\n");
    }

private:
    QHash<QString, QString> FFallbackPrefixes;

    // A namespace loaded without a prefix (a default namespace) still needs one.
    QString PrefixOf(const TXMPNamespaceInfo &Info) {
        const QString Prefix = Info.Prefix();
        if (!Prefix.isEmpty())
            return Prefix;
        // Looking the URI up adds an empty entry before size() is read, so the first made-up
        // prefix is ns1 and the next ns2. Keying by URI gives a namespace the same prefix wherever
        // it appears.
        QString &Fallback = FFallbackPrefixes[Info.URI()];
        if (Fallback.isEmpty())
            Fallback = QStringLiteral("ns%1").arg(FFallbackPrefixes.size());
        return Fallback;
    }

    static QString ContainerName(TXMPPropertyKind Kind) {
        switch (Kind) {
        case xpAltArray: return QStringLiteral("rdf:Alt");
        case xpBagArray: return QStringLiteral("rdf:Bag");
        case xpSeqArray: return QStringLiteral("rdf:Seq");
        default: return QStringLiteral("rdf:Description");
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
        // A namespace that differs from the parent's has to be declared on the element itself,
        // since the schema's element declares just its own.
        if (!Item && !Property.ParentNamespace())
            X = QStringLiteral(" xmlns:%1=\"%2\"").arg(PrefixOf(Own), EscapeXML(Own.URI()));
        QString L;
        // In an alternative the item's name is its language, so it is written as xml:lang, which
        // is where the loader reads it from.
        if (Item && Property.ParentProperty()->Kind() == xpAltArray)
            L = QStringLiteral(" xml:lang=\"%1\"").arg(EscapeXML(Property.Name()));
        // No line break follows yet: for a simple item the value comes directly after the tag, and
        // a break would become part of it.
        if (Item)
            Text += T + QLatin1String("<rdf:li") + L + QLatin1Char('>');
        if (Property.Kind() == xpSimple) {
            const QString Value = EscapeXML(Property.ReadValue());
            if (Item)
                Text += Value + QLatin1String("</rdf:li>\n");
            else
                Text += T + QLatin1Char('<') + Q + X + QLatin1Char('>') + Value + QLatin1String("</") + Q +
                        QLatin1String(">\n");
            return;
        }
        if (Item)
            Text += QLatin1Char('\n');
        else
            Text += T + QLatin1Char('<') + Q + X + QLatin1String(">\n");
        const QString C = ContainerName(Property.Kind());
        Text += T + QLatin1String("\t<") + C + QLatin1String(">\n");
        // The container takes one level of indentation, so sub-properties go two deeper: a
        // property at 3 tabs has its container at 4 and its items at 5. Own becomes the inherited
        // namespace for the next level.
        for (TXMPProperty *Sub : Property)
            Write(*Sub, Depth + 2, Own);
        Text += T + QLatin1String("\t</") + C + QLatin1String(">\n");
        Text += T + QLatin1String("</") + (Item ? QStringLiteral("rdf:li") : Q) + QLatin1String(">\n");
    }
};

}  // namespace

// Schemas are written in their sorted order, so the same content gives the same text. The output
// begins with the xpacket header, so TryParse keeps it unchanged when it is loaded again.
QByteArray TXMPPacket::Generate() const {
    TPacketWriter Writer;
    Writer.Text = QStringLiteral(
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" MirnExifVersion=\"") + QLatin1String(MetadataLibraryVersion) +
        QStringLiteral("\">\n"
        "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    for (const auto &Schema : FSchemas)
        Writer.Schema(*Schema, FAboutAttributeValue);
    Writer.Text += QStringLiteral("\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ");
    return Writer.Text.toUtf8();
}

// ---------------------------------------------------------------------------
// Update operations

bool TXMPPacket::CoreUpdate(TXMPKnownNamespace Kind, const QString &Name, const QString &Value,
                            TXMPPropertyKind PropKind, TXMPWritePolicy Policy) {
    TXMPSchema *Schema;
    TXMPProperty *Property;
    // An empty value counts as removal under every policy. The schema is just looked up, so a
    // removal does not leave a new empty schema behind, and true is returned whether or not there
    // was something to remove.
    if (Policy == xwRemove || Value.isEmpty()) {
        if (FindSchema(Kind, Schema))
            Schema->RemoveProperty(Name);
        return true;
    }
    if (Policy == xwUpdateIfExists) {
        // The one case that returns false: the policy allows changes to existing properties and
        // there is none.
        if (!FindSchema(Kind, Schema) || !Schema->FindProperty(Name, Property))
            return false;
    } else {
        Property = FindOrAddSchema(Kind)->FindOrAddProperty(Name);
    }
    // The kind must be set before the value, as it decides what WriteValue does: "a,b" is one
    // value for xpSimple and two items for xpBagArray.
    Property->SetKind(PropKind);
    Property->WriteValue(TrimRight(Value));
    return true;
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value,
                                TXMPPropertyKind PropKind) {
    CoreUpdate(Kind, Name, Value, PropKind, FUpdatePolicy);
    // Other software sometimes writes TIFF names in lower case; such a
    // duplicate follows the change but is never created.
    if (Kind == xsTIFF && PropKind == xpSimple && !Name.isEmpty() &&
        !(Name[0] >= QLatin1Char('a') && Name[0] <= QLatin1Char('z'))) {
        // Setting "Make" also updates an existing "make". The always-update policy is reduced to
        // update-if-exists for this second call, while a removal stays a removal and takes both.
        const QString Lower = Name.toLower();
        if (Lower != Name)
            CoreUpdate(Kind, Lower, Value, PropKind,
                       FUpdatePolicy == xwAlwaysUpdate ? xwUpdateIfExists : FUpdatePolicy);
    }
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
    UpdateProperty(Kind, Name, Value, xpSimple);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace Kind, const QString &Name, int Value) {
    UpdateProperty(Kind, Name, QString::number(Value), xpSimple);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
    // The text is split at commas and semicolons; the overload taking a list keeps each value
    // whole.
    UpdateProperty(Kind, Name, Value, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QString &Value) {
    UpdateProperty(Kind, Name, Value, xpSeqArray);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values) {
    UpdateArrayProperty(Kind, Name, Values, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values) {
    UpdateArrayProperty(Kind, Name, Values, xpSeqArray);
}

void TXMPPacket::UpdateArrayProperty(TXMPKnownNamespace Kind, const QString &Name, const QStringList &Values,
                                     TXMPPropertyKind PropKind) {
    TXMPSchema *Schema;
    TXMPProperty *Property;
    // Follows the same policy rules as CoreUpdate, but each value becomes one item without
    // splitting or trimming, so "Paris, France" stays a single entry.
    if (FUpdatePolicy == xwRemove || Values.isEmpty()) {
        if (FindSchema(Kind, Schema))
            Schema->RemoveProperty(Name);
        return;
    }
    if (FUpdatePolicy == xwUpdateIfExists) {
        if (!FindSchema(Kind, Schema) || !Schema->FindProperty(Name, Property))
            return;
    } else {
        Schema = FindOrAddSchema(Kind);
        Property = Schema->FindOrAddProperty(Name);
    }
    // A structure or alternative is replaced rather than converted, so none of its old entries
    // carry over. Removing it destroys the object, so Property has to be set again. The new
    // property goes to the end of the schema.
    if (Property->Kind() != xpSimple && Property->Kind() != xpBagArray && Property->Kind() != xpSeqArray) {
        Schema->RemoveProperty(Name);
        Property = Schema->AddProperty(Name);
    }
    Property->SetKind(PropKind);
    // The count is set before the loop so that every index used below exists.
    Property->SetSubPropertyCount(int(Values.size()));
    for (int I = 0; I < int(Values.size()); ++I) {
        Property->SubProperty(I)->SetKind(xpSimple);
        Property->SubProperty(I)->WriteValue(Values[I]);
    }
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                                        const QDateTime &Value) {
    if (!Value.isValid()) {
        // An empty text removes the property, so an invalid date clears the field under any
        // policy.
        UpdateProperty(Kind, Name, QString());
        return;
    }
    QString Text = Value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (ApplyLocalBias) {
        // The date and time are taken as local clock time, whatever zone Value carries. The offset
        // is the one in force on that date, so summer time is respected.
        const QDateTime Local(Value.date(), Value.time(), QTimeZone::systemTimeZone());
        const int Offset = Local.offsetFromUtc() / 60;
        // Sign and size are handled apart so that the division works on a positive number: an
        // offset of -210 minutes gives 3 and 30 and is written as "-03:30".
        const int Abs = std::abs(Offset);
        Text += (Offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
                QString::asprintf("%.2d:%.2d", Abs / 60, Abs % 60);
    }
    UpdateProperty(Kind, Name, Text);
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace Kind, const QString &Name, bool ApplyLocalBias,
                                        std::optional<double> Value) {
    // A missing or non-finite number, or one more than three million days (about 8200 years) from
    // the start date, is passed on as an invalid date and so removes the property.
    if (!Value || !std::isfinite(*Value) || std::abs(*Value) > 3.0e6) {
        UpdateDateTimeProperty(Kind, Name, ApplyLocalBias, QDateTime());
        return;
    }
    // Day count since 30 December 1899; the fraction is the time of day.
    const double Whole = std::trunc(*Value);
    // The fraction counts forward from midnight even for negative numbers: -1.25 is 29 December
    // 1899 at 06:00, not 18:00 the day before. 1.5 is 31 December 1899 at 12:00.
    const qint64 Ms = qint64(std::llround(std::abs(*Value - Whole) * 86400000.0));
    // UTC has no clock changes, so adding the milliseconds cannot shift the time. A fraction that
    // rounds up to a full day moves on to the next date.
    const QDateTime Stamp(QDate(1899, 12, 30).addDays(qint64(Whole)), QTime(0, 0), Qt::UTC);
    UpdateDateTimeProperty(Kind, Name, ApplyLocalBias, Stamp.addMSecs(Ms));
}

bool TXMPPacket::RemoveProperty(TXMPKnownNamespace Kind, const QString &Name) {
    TXMPSchema *Schema;
    // Works regardless of the update policy and removes the first property of that name;
    // RemoveProperties also takes duplicates.
    return FindSchema(Kind, Schema) && Schema->RemoveProperty(Name);
}

void TXMPPacket::RemoveProperties(TXMPKnownNamespace Kind, const QStringList &Names) {
    TXMPSchema *Schema;
    if (FindSchema(Kind, Schema))
        Schema->RemoveProperties(Names);
}
