// Where every receive path reads a block: one buffer kept between reads, so
// a flood allocates nothing per block.
#pragma once

#include <QByteArray>
#include <vector>

class ReceiveBuffer
{
public:
    static constexpr int TcpReadSize = 1024;       // one TCP read, one entry
    static constexpr int DatagramReadSize = 65536; // a whole UDP datagram, whatever its size

    char* data() { return storage.data(); }
    // The first count bytes, without a copy; valid until the next read.
    QByteArray block(int count) const { return QByteArray::fromRawData(storage.data(), count); }

private:
    std::vector<char> storage = std::vector<char>(DatagramReadSize);
};
