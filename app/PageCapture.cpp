#include "PageCapture.h"

#include "CaptureFolder.h"

#include <QDateTime>
#include <QThreadPool>
#include <chrono>

CaptureAddress captureAddressOf(const QHostAddress& address, quint16 port)
{
    CaptureAddress end;
    end.port = port;
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4 || address.isNull()) {
        end.family = 4;
        for (int i = 0; i < 4; ++i) end.bytes[size_t(i)] = quint8(ip4 >> (24 - 8 * i));
        return end;
    }
    end.family = 6;
    const Q_IPV6ADDR ip6 = address.toIPv6Address();
    for (int i = 0; i < 16; ++i) end.bytes[size_t(i)] = ip6[i];
    return end;
}

PageCapture::PageCapture(const QString& pageName)
    : pageName(pageName), notices(std::make_unique<QObject>())
{}

PageCapture::~PageCapture()
{
    writer.reset(); // its thread ends here, so no notice comes after us
}

QString PageCapture::path() const
{
    return writer ? writer->path() : QString();
}

QString PageCapture::start(const QString& folder)
{
    stop();
    ++generation;
    stopReported = false;

    QString error;
    if (!CaptureFolder::prepare(folder, &error)) {
        stopReported = true;
        if (stopped) stopped(QStringLiteral("Capture not started: %1").arg(error));
        return {};
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    writer = std::make_unique<CaptureWriter>(CaptureFolder::newCapturePath(folder, pageName, now),
                                             pageName.toUtf8(), micros, limits_);
    // From the writer's thread: look again on ours.
    QObject* receiver = notices.get();
    const quint64 capture = generation;
    writer->setNotify([this, receiver, capture] {
        QMetaObject::invokeMethod(
            receiver, [this, capture] { if (capture == generation) check(); },
            Qt::QueuedConnection);
    });
    check(); // a file that could not be made stops it at once
    return writer ? writer->path() : QString();
}

void PageCapture::stop()
{
    if (!writer) return;
    refusedBefore += writer->refused();
        finishOffThread();
    if (lagReported) {
        lagReported = false;
        if (lagChanged) lagChanged(false);
    }
}

// What is queued is written on a pool thread, so that a slow disk never
// holds the window; the pool waits for it before the program ends.
void PageCapture::finishOffThread()
{
    writer->setNotify({}); // its notices are about a capture gone
    std::shared_ptr<CaptureWriter> old(writer.release());
    QThreadPool::globalInstance()->start([old] { old->close(); });
}

void PageCapture::append(const CaptureEntry& entry)
{
    if (!writer) return;
    if (writer->append(entry) < 0 || (!lagReported && writer->lagging())) check();
}

void PageCapture::appendDatagram(const CaptureEntry& entry)
{
    if (!writer) return;
    if (writer->tryAppend(entry) >= 0) return;
    if (writer->stopped())
        check();
    else if (notCapturedChanged)
        notCapturedChanged();
}

qint64 PageCapture::datagramsNotCaptured() const
{
    return refusedBefore + (writer ? writer->refused() : 0);
}

// The writer's state as it is now: lagging or not, stopped or not. A
// stopped capture is let go (its thread is done), once, with its notice.
void PageCapture::check()
{
    if (!writer) return;
    if (writer->stopped()) {
        const QString notice = writer->stopMessage();
        refusedBefore += writer->refused();
                finishOffThread();
        if (lagReported) {
            lagReported = false;
            if (lagChanged) lagChanged(false);
        }
        if (!stopReported) {
            stopReported = true;
            if (stopped) stopped(notice);
        }
        return;
    }
    const bool lag = writer->lagging();
    if (lag == lagReported) return;
    lagReported = lag;
    if (lagChanged) lagChanged(lag);
}
