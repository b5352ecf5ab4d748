// PageCapture: the capture file of one page. Everything the page logs is
// handed to a CaptureWriter, whose own thread writes it; a new file starts at
// each start() (the program's start, each Clear, capturing turned on), and
// the file before it is finished off the window thread.
//
// What the window learns, always on its own thread: the writer lags (a TCP
// page then holds its reads back) and has caught up again; the capture
// stopped (a full disk: one notice per capture); a datagram could not be
// kept (counted, never dropped in silence).
#pragma once

#include "CaptureEntry.h"
#include "CaptureWriter.h"
#include "Endpoint.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// An address and port as a capture keeps them: IPv4 for a plain or
// IPv4-mapped address, otherwise IPv6 (its scope is not kept).
CaptureAddress captureAddressOf(const QHostAddress& address, quint16 port);

class PageCapture
{
public:
    // pageName names the files ("Client", "Server").
    explicit PageCapture(const QString& pageName);
    // Writes what is queued, then closes the file.
    ~PageCapture();
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    // A new capture in folder (made if missing); the current one, if any, is
    // closed off the window thread. A capture that cannot start reports so
    // as a stop does. Returns the new file's path, empty when none started.
    QString start(const QString& folder);
    // No capture from now on; the current one is closed off the window thread.
    void stop();
    bool isOn() const { return writer != nullptr; }
    QString path() const;

    // The sizes and times the writer of the next start() works with.
    void setLimits(const CaptureWriter::Limits& limits) { limits_ = limits; }

    // An entry kept whatever the queue: TCP traffic (the page holds its
    // reads back while lagging) and sends.
    void append(const CaptureEntry& entry);
    // A received datagram, refused and counted when the queue is full.
    void appendDatagram(const CaptureEntry& entry);

    bool lagging() const { return lagReported; }
    qint64 queuedBytes() const { return writer ? writer->queuedBytes() : 0; }
    // Datagrams not kept since the program started, over all its captures.
    qint64 datagramsNotCaptured() const;

    // Set by the window.
    std::function<void(bool lagging)> lagChanged;
    std::function<void(const QString& notice)> stopped;
    std::function<void()> notCapturedChanged;

private:
    void check();
    void finishOffThread();

    QString pageName;
    CaptureWriter::Limits limits_;
    std::unique_ptr<CaptureWriter> writer;
    // Receives the writer's notices, queued from its thread.
    std::unique_ptr<QObject> notices;
    quint64 generation = 0; // the capture the notices are about
    bool lagReported = false;
    bool stopReported = false;
    qint64 refusedBefore = 0; // by the captures before this one
};
