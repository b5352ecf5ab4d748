// PcapngBlocks: the blocks of a pcapng file as this program writes them,
// little-endian (the section header says so): one section, one Ethernet
// interface with times in microseconds, and a packet block per packet.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

enum class PacketDirection : quint8 { Inbound = 1, Outbound = 2 }; // epb_flags bits 0-1

QByteArray SectionHeaderBlock(QByteArrayView application);
QByteArray EthernetInterfaceBlock();
// Writes an Enhanced Packet Block of the interface above whose packet is
// `headers` followed by `payload`, stamped with the time and direction.
// False when the device refused a write.
bool WriteEnhancedPacketBlock(QIODevice& out, qint64 timeMicros, PacketDirection direction,
                              QByteArrayView headers, QByteArrayView payload);
