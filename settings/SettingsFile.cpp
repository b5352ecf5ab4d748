#include "settings/SettingsFile.h"

#include "traffic/HexText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int clientFields = 7;
constexpr int serverFields = 6;

QByteArray flag(bool ticked)
{
    return ticked ? "1" : "0";
}

// Collects the first two lines, each only up to the "^" that closes its last
// field: nothing after that is ever read, so a huge or garbage file costs no
// more memory than its meaningful part. Lines end at LF, with a CR right
// before the LF dropped; bytes may arrive in chunks of any size.
class LineCollector
{
public:
    void feed(const char* data, qsizetype size)
    {
        const char* p = data;
        const char* const end = data + size;
        while (p < end && line < 2) {
            const void* lf = std::memchr(p, '\n', size_t(end - p));
            const char* segmentEnd = lf ? static_cast<const char*>(lf) : end;
            keep(p, segmentEnd);
            if (!lf) break;
            if (lines[line].endsWith('\r')) lines[line].chop(1);
            ++line;
            p = segmentEnd + 1;
        }
    }

    bool done() const { return line >= 2; }
    const QByteArray& operator[](int i) const { return lines[i]; }

private:
    void keep(const char* from, const char* to)
    {
        const int wanted = line == 0 ? clientFields : serverFields;
        const char* p = from;
        while (p < to && carets[line] < wanted) {
            const void* hit = std::memchr(p, '^', size_t(to - p));
            if (!hit) {
                p = to;
                break;
            }
            p = static_cast<const char*>(hit) + 1;
            ++carets[line];
        }
        lines[line].append(from, p - from);
    }

    QByteArray lines[2];
    int carets[2] = {0, 0};
    int line = 0;
};

QByteArray field(const QByteArray& line, int n)
{
    return ExtractDelimitedFields(line, n, 1, '^');
}

SettingsRecord recordFromLines(const QByteArray& client, const QByteArray& server)
{
    SettingsRecord record;
    ClientSettings& c = record.client;
    c.address = field(client, 1);
    c.port = field(client, 2);
    c.fromPort = field(client, 3);
    c.protocol = parseProtocolIndex(field(client, 4));
    c.locEcho = field(client, 5) == "1";
    c.sendCR = field(client, 6) == "1";
    c.sendLF = field(client, 7) == "1";

    ServerSettings& s = record.server;
    s.address = field(server, 1);
    s.port = field(server, 2);
    s.protocol = parseProtocolIndex(field(server, 3));
    s.locEcho = field(server, 4) == "1";
    s.sendCR = field(server, 5) == "1";
    s.sendLF = field(server, 6) == "1";
    return record;
}

// The reasons a file action fails, in the words the error box shows.
QString reasonFor(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("File not found");
    // A path through something that is not a folder cannot name a file.
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    // A folder cannot be opened as a file: refused like any denied access.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return QStringLiteral("File access denied");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

[[noreturn]] void fail(int error)
{
    throw std::runtime_error(reasonFor(error).toStdString());
}

// errno as the failed QFile call left it. Qt refuses a folder for reading
// after a successful open(), and some refusals make no system call at all,
// so those are named here.
int failureCode(const QString& path, const QFileDevice& file, int savedErrno)
{
    if (QFileInfo(path).isDir()) return EISDIR;
    if (savedErrno != 0) return savedErrno;
    return file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
}

void checkName(const QString& path)
{
    // An empty name or one with a NUL in it cannot be handed to the system
    // as it stands (the NUL would silently cut the name short).
    if (path.isEmpty() || path.contains(QChar(0))) fail(EINVAL);
}

void openOrFail(QFile& file, QIODevice::OpenMode mode)
{
    errno = 0;
    if (!file.open(mode | QIODevice::Unbuffered)) {
        const int saved = errno;
        fail(failureCode(file.fileName(), file, saved));
    }
}

} // namespace

QByteArray formatSettings(const SettingsRecord& record)
{
    const ClientSettings& c = record.client;
    const ServerSettings& s = record.server;
    const QByteArray client = c.address + '^' + c.port + '^' + c.fromPort + '^' +
                              QByteArray::number(c.protocol) + '^' + flag(c.locEcho) + '^' +
                              flag(c.sendCR) + '^' + flag(c.sendLF) + '^';
    const QByteArray server = s.address + '^' + s.port + '^' + QByteArray::number(s.protocol) +
                              '^' + flag(s.locEcho) + '^' + flag(s.sendCR) + '^' + flag(s.sendLF) +
                              '^';
    return client + "\r\n" + server + "\r\n" + "\r\n\r\n\r\n\r\n";
}

SettingsRecord parseSettings(const QByteArray& fileContents)
{
    LineCollector lines;
    lines.feed(fileContents.constData(), fileContents.size());
    return recordFromLines(lines[0], lines[1]);
}

int parseProtocolIndex(const QByteArray& field)
{
    // A whole-field decimal integer with an optional sign; anything else,
    // an int overflow included, is not a number and reads as 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    if (i == field.size()) return 0;
    qint64 value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > qint64(INT_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return 0;
    if (value >= 2) return 1;
    return value < 0 ? -1 : int(value);
}

SettingsRecord readSettingsFile(const QString& path)
{
    checkName(path);
    QFile file(path);
    openOrFail(file, QIODevice::ReadOnly);
    LineCollector lines;
    char chunk[64 * 1024];
    while (!lines.done()) {
        errno = 0;
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) fail(failureCode(path, file, errno));
        if (got == 0) break;
        lines.feed(chunk, got);
    }
    return recordFromLines(lines[0], lines[1]);
}

void writeSettingsFile(const QString& path, const SettingsRecord& record)
{
    checkName(path);
    // Written whole beside the old file, which it replaces only then: a full
    // disk or any other failure leaves the old file as it was.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(failureCode(path, file, errno));
    const QByteArray contents = formatSettings(record);
    qint64 written = 0;
    while (written < contents.size()) {
        errno = 0;
        const qint64 n = file.write(contents.constData() + written, contents.size() - written);
        if (n <= 0) {
            const int saved = errno;
            file.cancelWriting();
            fail(failureCode(path, file, saved));
        }
        written += n;
    }
    errno = 0;
    if (!file.commit()) fail(failureCode(path, file, errno));
}
