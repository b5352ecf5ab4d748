// The road of one received block: read into a buffer kept between reads (so
// a flood allocates nothing per block), then its hex entry delivered to the
// hex pane and its string entry to the string pane.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class TBPMemo;
struct HoldState;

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

struct PanePair
{
    TBPMemo& string;
    HoldState& stringHold;
    TBPMemo& hex;
    HoldState& hexHold;
};

void LogReceivedBlock(const PanePair& panes, const QString& address, quint16 port,
                      const QByteArray& block);
