// The checksums a send template can append, over the bytes before them.
// Each returns the value; how its bytes go on the wire is the template's
// business (SendTemplate).
#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace Checksums {

// CRC-16/MODBUS: reflected polynomial 0x8005 (0xA001), initial 0xFFFF.
uint16_t crc16Modbus(QByteArrayView bytes);
// CRC-16/CCITT-FALSE: polynomial 0x1021 not reflected, initial 0xFFFF, no final xor.
uint16_t crc16CcittFalse(QByteArrayView bytes);
// CRC-32 as zlib, PNG and Ethernet compute it (reflected 0x04C11DB7, initial
// and final xor 0xFFFFFFFF).
uint32_t crc32(QByteArrayView bytes);
// The bytes added, modulo 256.
uint8_t sum8(QByteArrayView bytes);
// The bytes combined with exclusive or.
uint8_t xor8(QByteArrayView bytes);

} // namespace Checksums
