// PcapngBlocks: the blocks of a pcapng file as this program writes them,
// little-endian (the section header says so): one section, one Ethernet
// interface with times in microseconds, and a packet block per packet.
// Comments (opt_comment, UTF-8) are what the analysers show as the
// section's or a packet's comment; each is at most 65,535 bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

enum class PacketDirection : quint8 { Inbound = 1, Outbound = 2 }; // epb_flags bits 0-1

QByteArray sectionHeaderBlock(QByteArrayView application, const QByteArrayList& comments = {});
// The interface's name and description are left out when empty.
QByteArray ethernetInterfaceBlock(QByteArrayView name = {}, QByteArrayView description = {});
// Appends an Enhanced Packet Block of the interface above whose packet is
// `headers` followed by `payload`, stamped with the time and direction.
void appendEnhancedPacketBlock(QByteArray& out, qint64 timeMicros, PacketDirection direction,
                               QByteArrayView headers, QByteArrayView payload,
                               const QByteArrayList& comments = {});
// More comments on a packet block made by the function above, alone in
// `block`.
void addPacketComments(QByteArray& block, const QByteArrayList& comments);
