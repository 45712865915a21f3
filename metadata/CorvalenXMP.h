// CorvalenXMP: the program's own properties in a photo's XMP packet, in the
// namespace "http://ns.quenderby.com/corvalen/1.0/" (prefix "corvalen"), such
// as corvalen:Stamped, the mark a stamped photo carries.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TXMPPacket;

inline constexpr char kCorvalenXMPNamespace[] = "http://ns.quenderby.com/corvalen/1.0/";
inline constexpr char kCorvalenXMPPrefix[] = "corvalen";

// One simple property of the namespace: its local name ("Stamped") and value.
using TCorvalenProperty = QPair<QString, QString>;

// Sets each property as a simple value of the namespace, adding the schema
// (and so making a packet) where the packet has none; an empty value removes
// the property. The packet's other schemas are left as they are. Raises what
// the packet raises when it cannot be read (EInvalidXMPPacket).
void SetCorvalenProperties(TXMPPacket& packet, const QList<TCorvalenProperty>& properties);
// The property's value; empty when the packet has none, or cannot be read.
QString CorvalenProperty(TXMPPacket& packet, const QString& name);
