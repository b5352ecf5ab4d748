// StreamJoin: a capture's TCP conversations as streams. Consecutive TCP
// receives from the same peer, and consecutive echoed sends to the same
// destination, become one entry, so that text the reads cut reads whole;
// UDP datagrams and sends without echo are never joined. An entry that
// stands alone keeps pointing into the capture's mapping; a joined one
// needs its bytes side by side, and they are copied into a scratch file
// mapped shared (deleted at once, gone with the join): the page cache holds
// them, never the process's anonymous memory, however large the capture.
// A joined entry stops at MaxJoined bytes and the stream goes on in the
// next one. Each joined entry takes the time of its first read.
#pragma once

#include "capture/CaptureLoad.h"

#include <QString>
#include <memory>

class StreamJoin : public CaptureFeed
{
public:
    static constexpr qint64 MaxJoined = 16 << 20;

    // Joins into log the entries of the capture that keeper keeps; the
    // scratch file goes into folder (else the system's temporary folder)
    // and holds at most `capacity` bytes (the capture's size will do).
    StreamJoin(TrafficLog& log, TrafficLog::Keeper captureKeeper, qint64 capacity,
               const QString& folder);
    ~StreamJoin() override;

    void add(const CaptureEntry& entry) override;
    // An event ends the stream joined so far: it stands between the reads
    // before and after it, as in the capture.
    void addEvent(const LinkEvent& event) override;
    void finish() override;

private:
    struct Scratch;
    struct Run
    {
        CaptureEntry first{};
        qint64 start = -1; // in the scratch file once a second read joined
        qint64 length = 0;
        qint64 count = 0;
    };

    static bool joinable(const CaptureEntry& entry);
    bool continues(const CaptureEntry& entry) const;
    void copy(QByteArrayView bytes);
    void flush();

    TrafficLog& log;
    TrafficLog::Keeper captureKeeper;
    std::shared_ptr<Scratch> scratch;
    qint64 used = 0;
    Run run;
};
