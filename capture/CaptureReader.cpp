/*
 * Walks the mapped records once, checking them and gathering a sparse index, the links and the
 * link events, then finds entries again through that index. A walk works on a step copied from the
 * reader's state, and take() puts the result back, which keeps the worker thread off the reader's
 * own fields. Later reads skip the checksum and take a record that no longer decodes as a sign
 * that the file was cut, remembered in readFault.
 */
#include "capture/CaptureReader.h"

#include <QLocale>
#include <cstring>
#include <errno.h>

namespace {

QString openFailure(const QString& path, int error)
{
    if (error == ENOENT) return QStringLiteral("The capture %1 does not exist.").arg(path);
    return QStringLiteral("The capture %1 cannot be opened: %2.")
        .arg(path, QString::fromLocal8Bit(strerror(error)));
}

} // namespace

CaptureReader::CaptureReader(const QString& path, qint64 reserve)
    : filePath(path), file(path), reserveBytes(qMax<qint64>(reserve, 0))
{
    if (!file.isOpen()) {
        openError = file.openError() != 0
                        ? openFailure(path, file.openError())
                        : QStringLiteral("%1 is not a capture (not a file).").arg(path);
        return;
    }
    const qint64 length = file.length();
    if (length < 0) {
        openError = QStringLiteral("%1 is not a capture (not a file).").arg(path);
        return;
    }
    if (length == 0) {
        openError = QStringLiteral("%1 is not a capture: it is empty.").arg(path);
        return;
    }
    if (!mapFile(length)) return;
    switch (CaptureFormat::readHeader(QByteArrayView(view.data(), size), head)) {
    case CaptureFormat::HeaderFault::None:
        position = head.size;
        return;
    case CaptureFormat::HeaderFault::NotCapture:
        openError = QStringLiteral("%1 is not an Orvanel capture.").arg(path);
        break;
    case CaptureFormat::HeaderFault::Newer:
        openError = QStringLiteral("%1 was written by a newer Orvanel: its capture format is newer "
                                   "than version %2, which this one reads.")
                        .arg(path)
                        .arg(CaptureFormat::Version);
        break;
    case CaptureFormat::HeaderFault::Damaged:
        openError = QStringLiteral("The capture %1 is damaged: its header is not whole.").arg(path);
        break;
    }
    // Reached only on a header fault: without the mapping isOpen() is false and nextWalk() gives a
    // step that has already ended.
    view = FileMap();
}

CaptureReader::~CaptureReader() = default;

// On failure the old view and size stay in use, so a failed refresh() leaves the entries walked
// before readable.
bool CaptureReader::mapFile(qint64 length)
{
    const qint64 want = length + reserveBytes;
    FileMap next = file.map(0, size_t(want));
    if (!next.data()) {
        openError = QStringLiteral("The capture %1 cannot be read: %2.")
                        .arg(filePath, QString::fromLocal8Bit(strerror(next.error())));
        return false;
    }
    // Asked before view is replaced, because the old mapping's damage mark goes with it.
    const bool wasDamaged = touchedPastEnd();
    view = std::move(next);
    readFault = readFault || wasDamaged; // what was read before stays suspect
    size = length;
    return true;
}

bool CaptureReader::refresh()
{
    if (!view.data()) return false;
    const qint64 now = file.length();
    if (now <= size) return now == size;
    // Growth within the reserve needs no new mapping: only size moves up. With 1,000 bytes mapped
    // and a reserve of 500, that holds up to 1,500.
    if (now > qint64(view.length()) && !mapFile(now)) return false;
    size = now;
    // Clean and Cut held only for the old size, so the walk opens again at position, which is
    // still the start of a torn record. Damage is final: bytes added later do not mend a record
    // that failed its check.
    if (walkEnd != CaptureEnd::Damaged) walkEnd = CaptureEnd::More;
    return true;
}

CaptureWalk CaptureReader::nextWalk() const
{
    CaptureWalk step;
    step.position = position;
    step.entries = entries;
    step.links = qint64(links.size());
    step.end = view.data() ? walkEnd : CaptureEnd::Clean;
    return step;
}

// Writes only to the step and leaves the mutable members alone, which lets it run beside entry()
// on the owner's thread. The step's position moves on only past a sound record, so one that ends
// Cut or Damaged points at the first byte left out.
void CaptureReader::walk(CaptureWalk& step, qint64 budget) const
{
    if (step.end != CaptureEnd::More) return;
    const QByteArrayView data(view.data(), size);
    // The budget limits where the last record may start, not where it ends: one that begins a byte
    // before stopAt is walked whole. At least 1, so that a step makes progress.
    const qint64 stopAt = step.position + qMax<qint64>(budget, 1);
    while (step.position < stopAt) {
        // A budget that runs out exactly at the end of the file leaves the step at More; the next
        // step finds the end here.
        if (step.position == size) {
            step.end = CaptureEnd::Clean;
            return;
        }
        CaptureFormat::Record record;
        switch (CaptureFormat::readRecord(data, step.position, record)) {
        case CaptureFormat::RecordFault::None:
            break;
        case CaptureFormat::RecordFault::Cut:
            step.end = CaptureEnd::Cut;
            return;
        case CaptureFormat::RecordFault::Damaged:
            step.end = CaptureEnd::Damaged;
            return;
        }
        bool sound = true;
        if (record.type == quint16(CaptureFormat::RecordType::Link)) {
            quint32 id = 0;
            CaptureFormat::Link link;
            // Ids must run 0, 1, 2 without a gap, because an entry's link id is used directly as
            // an index into links.
            sound = CaptureFormat::readLink(record.body, id, link) && id == quint64(step.links);
            if (sound) {
                step.newLinks.push_back(link);
                ++step.links;
            }
        } else if (record.type == quint16(CaptureFormat::RecordType::Entry)) {
            CaptureFormat::EntryBody body;
            sound =
                CaptureFormat::readEntry(record.body, body) && body.linkId < quint64(step.links);
            if (sound) {
                // step.entries counts from the start of the file, not of the step, so checkpoints
                // fall on entries 0, 64, 128 and so on across steps.
                if (step.entries % IndexStride == 0) step.checkpoints.push_back(step.position);
                ++step.entries;
            }
        } else if (record.type == quint16(CaptureFormat::RecordType::Event)) {
            // One of a kind this reader does not know (a later version's) is
            // skipped, as a record of an unknown type is.
            LinkEvent event;
            if (CaptureFormat::readEvent(record.body, event)) {
                // The count so far is the number of the next entry: an event after entries 0 to 4
                // gets 5.
                event.entry = step.entries;
                step.newEvents.push_back(std::move(event));
            }
        }
        if (!sound) {
            step.end = CaptureEnd::Damaged;
            return;
        }
        step.position = record.next;
    }
}

// The counts replace the reader's while the vectors are appended, so a step must be taken once,
// and before nextWalk() is called again; otherwise links and checkpoints would be doubled.
void CaptureReader::take(CaptureWalk&& step)
{
    position = step.position;
    entries = step.entries;
    walkEnd = step.end;
    checkpoints.insert(checkpoints.end(), step.checkpoints.begin(), step.checkpoints.end());
    links.insert(links.end(), step.newLinks.begin(), step.newLinks.end());
    linkEvents.insert(linkEvents.end(), std::make_move_iterator(step.newEvents.begin()),
                      std::make_move_iterator(step.newEvents.end()));
}

bool CaptureReader::walk(qint64 budget)
{
    CaptureWalk step = nextWalk();
    walk(step, budget);
    take(std::move(step));
    return walkEnd == CaptureEnd::More;
}

QString CaptureReader::endNotice() const
{
    const QLocale english(QLocale::English);
    // position rests at the first record left out: with size 1,000 and position 940, the notice
    // speaks of 60 bytes.
    const qint64 left = size - position;
    switch (walkEnd) {
    case CaptureEnd::Cut:
        return QStringLiteral("The capture's end was cut: %1 bytes after the last whole record "
                              "were left out.")
            .arg(english.toString(left));
    case CaptureEnd::Damaged:
        return QStringLiteral("The capture is damaged at byte %1: the %2 bytes from there on were "
                              "left out.")
            .arg(english.toString(position), english.toString(left));
    default:
        return {};
    }
}

// Walks from the nearest checkpoint (or the last entry read) to the entry's record.
qint64 CaptureReader::recordOffset(qint64 index) const
{
    Q_ASSERT(index >= 0 && index < entries);
    qint64 offset;
    qint64 at;
    if (lastIndex >= 0 && lastIndex <= index && index - lastIndex < IndexStride) {
        offset = lastOffset;
        at = lastIndex;
    } else {
        // For index 130 this starts at checkpoint 2, the record of entry 128, and passes entries
        // 128 and 129; link and event records on the way are stepped over without counting.
        at = index / IndexStride * IndexStride;
        offset = checkpoints[size_t(index / IndexStride)];
    }
    const QByteArrayView data(view.data(), size);
    CaptureFormat::Record record;
    for (;;) {
        // Every record before the walk's position was checked when walked:
        // one that reads wrong now was cut underneath.
        if (CaptureFormat::readRecord(data, offset, record, false) !=
            CaptureFormat::RecordFault::None) {
            readFault = true;
            return -1;
        }
        if (record.type == quint16(CaptureFormat::RecordType::Entry)) {
            if (at == index) break;
            ++at;
        }
        offset = record.next;
    }
    // Kept only after a successful search, so a failed one leaves the last good place to start
    // from.
    lastIndex = index;
    lastOffset = offset;
    return offset;
}

CaptureEntry CaptureReader::entry(qint64 index) const
{
    const QByteArrayView data(view.data(), size);
    CaptureFormat::Record record;
    CaptureFormat::EntryBody body;
    CaptureEntry e{};
    const qint64 offset = recordOffset(index);
    if (offset < 0 ||
        CaptureFormat::readRecord(data, offset, record, false) !=
            CaptureFormat::RecordFault::None ||
        !CaptureFormat::readEntry(record.body, body) || body.linkId >= links.size()) {
        // The link id was checked in the walk, but is checked again because the bytes may have
        // changed since and it indexes links.
        readFault = true;
        return e; // no bytes: the caller finds changed() set
    }
    const CaptureFormat::Link& link = links[body.linkId];
    e.kind = body.kind;
    e.timeMicros = body.timeMicros;
    e.transport = link.transport;
    e.local = link.local;
    e.remote = link.remote;
    e.localOpened = link.localOpened;
    e.peerText = link.peerText;
    e.bytes = body.payload;
    return e;
}

qint64 CaptureReader::payloadOffset(qint64 index) const
{
    const qint64 offset = recordOffset(index);
    // The payload follows 6 bytes of record head and 13 of fixed fields: a record at 100 has it at
    // 119.
    return offset < 0 ? -1 : offset + CaptureFormat::EntryHeadSize;
}

bool CaptureReader::changed() const
{
    if (!view.data()) return false;
    // The flags in memory come first, so the file system is asked only when they are clear. A
    // negative length counts as changed too.
    return touchedPastEnd() || file.length() < size;
}

QString CaptureReader::changedNotice() const
{
    return QStringLiteral("The capture %1 was cut or changed by another program while it was "
                          "open: what it no longer holds cannot be read.")
        .arg(filePath);
}
