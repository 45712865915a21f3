// XMPInternal: what the units of the XMP packet (XMPUtils.h) share, and
// nobody else needs.
//
// XMPTree.cpp    the namespace table, the property tree and the update operations
// XMPScan.cpp    the pre-scan that guards the DOM
// XMPLoad.cpp    loading: RDF/XML into the tree, packets from JPEG, PSD and TIFF
// XMPWrite.cpp   the generated packet, and writing it into files and JPEGs
#pragma once

#include <QByteArray>
#include <QString>

namespace XMPInternal {

// Namespace URIs compare as readers compare them: without regard to case.
int CompareURIs(const QString &a, const QString &b);

// The packet without the XMP segment signature in front of it.
QByteArray WithoutSignature(const QByteArray &bytes);

// A name without colon as XML namespaces define it.
bool IsNCName(const QString &name);

// A linear scan over the markup before the DOM sees it; false for any
// DOCTYPE, deep nesting, huge attribute counts and markup it cannot follow.
bool PassesPreScan(const QByteArray &bytes);

// The DOM drops text made only of white space, so such element content gets
// BlankMark in front of it before parsing (MarkBlankValues) and loses it
// again after (UnmarkedBlankValue). Content already made of marks and white
// space gets one more, so that every value comes back as it was.
inline constexpr char16_t BlankMark = 0xE000;
QByteArray MarkBlankValues(const QByteArray &bytes);
QString UnmarkedBlankValue(const QString &value);

}  // namespace XMPInternal
