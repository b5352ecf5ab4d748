// The capture reader fed any file: a valid header in front of the input or
// the input alone, walked in steps of any size and taken in again after a
// refresh. Every entry it gives lies inside the file, its payload where
// payloadOffset says, every link event is of a known kind and comes before
// an entry that exists (or after the last), in order, and the walk never
// goes past a record that does not check.
#include "FuzzInput.h"
#include "capture/CaptureFormat.h"
#include "capture/CaptureReader.h"

#include <QByteArray>
#include <cstdlib>
#include <unistd.h>

namespace {

// One file for every input, removed when the fuzzer exits.
struct Scratch
{
    QByteArray path = "/tmp/fuzz_capture_XXXXXX";
    Scratch()
    {
        const int fd = mkstemp(path.data());
        if (fd < 0) std::abort();
        close(fd);
    }
    ~Scratch() { unlink(path.constData()); }
};

const QByteArray& scratchPath()
{
    static const Scratch scratch;
    return scratch.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const auto mode = in.number<uint8_t>();
    const qint64 step = 1 + in.number<uint16_t>();
    QByteArray file = (mode & 1) ? CaptureFormat::header("Client", 7) : QByteArray();
    file += in.rest();
    FILE* f = std::fopen(scratchPath().constData(), "wb");
    FUZZ_CHECK(f);
    FUZZ_CHECK(std::fwrite(file.constData(), 1, size_t(file.size()), f) == size_t(file.size()));
    std::fclose(f);

    CaptureReader r(QString::fromLocal8Bit(scratchPath()), (mode & 2) ? 4096 : 0);
    if (!r.isOpen()) {
        FUZZ_CHECK(!r.error().isEmpty());
        return 0;
    }
    FUZZ_CHECK(r.error().isEmpty());
    while (r.walk(step)) {
    }
    FUZZ_CHECK(r.walkedBytes() <= file.size());
    FUZZ_CHECK(r.endNotice().isEmpty() == (r.end() == CaptureEnd::Clean));
    if (mode & 4) FUZZ_CHECK(r.refresh());
    const char* begin = nullptr;
    for (qint64 i = r.entryCount() - 1; i >= 0; --i) {
        const CaptureEntry e = r.entry(i);
        const qint64 at = r.payloadOffset(i);
        FUZZ_CHECK(at >= 0 && at + e.bytes.size() <= r.walkedBytes());
        FUZZ_CHECK(QByteArrayView(file).sliced(at, e.bytes.size()) == e.bytes);
        if (i == r.entryCount() - 1) begin = e.bytes.data() - at;
        FUZZ_CHECK(e.bytes.data() == begin + at);
        FUZZ_CHECK(e.peerText.data() >= begin &&
                   e.peerText.data() + e.peerText.size() <= begin + r.walkedBytes());
    }
    qint64 lastEntry = 0;
    for (const LinkEvent& event : r.events()) {
        FUZZ_CHECK(isLinkEventKind(quint8(event.kind)));
        FUZZ_CHECK(event.entry >= lastEntry && event.entry <= r.entryCount());
        FUZZ_CHECK(event.text.size() <= 0xFFFF);
        lastEntry = event.entry;
    }
    return 0;
}
