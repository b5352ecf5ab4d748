#include "automation/Checksums.h"

#include <array>

namespace {

// One table per CRC, built once: a byte at a time instead of a bit at a time.
constexpr std::array<uint16_t, 256> reflected16(uint16_t polynomial)
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ polynomial) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> normal16(uint16_t polynomial)
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ polynomial) : uint16_t(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> reflected32(uint32_t polynomial)
{
    std::array<uint32_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto ModbusTable = reflected16(0xA001);
constexpr auto CcittTable = normal16(0x1021);
constexpr auto Crc32Table = reflected32(0xEDB88320);

unsigned char at(QByteArrayView bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

} // namespace

namespace Checksums {

uint16_t crc16Modbus(QByteArrayView bytes)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        crc = uint16_t((crc >> 8) ^ ModbusTable[(crc ^ at(bytes, i)) & 0xFF]);
    return crc;
}

uint16_t crc16CcittFalse(QByteArrayView bytes)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        crc = uint16_t((crc << 8) ^ CcittTable[((crc >> 8) ^ at(bytes, i)) & 0xFF]);
    return crc;
}

uint32_t crc32(QByteArrayView bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        crc = (crc >> 8) ^ Crc32Table[(crc ^ at(bytes, i)) & 0xFF];
    return crc ^ 0xFFFFFFFF;
}

uint8_t sum8(QByteArrayView bytes)
{
    unsigned sum = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        sum += at(bytes, i);
    return uint8_t(sum);
}

uint8_t xor8(QByteArrayView bytes)
{
    unsigned char x = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        x ^= at(bytes, i);
    return x;
}

} // namespace Checksums
