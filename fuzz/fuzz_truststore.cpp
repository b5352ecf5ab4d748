// Any bytes as "OrvanelTrustedCertificates.ini", which the user may edit:
// a peer's fingerprint is looked up without harm, and trusting one always
// keeps it for that peer and leaves another peer's as it was.
// Script: the peer to trust, another peer, the fingerprint, then the file.
#include "FuzzInput.h"
#include "settings/TlsTrustStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// A new folder each time: QSettings caches what it read by file name.
QString freshFolder()
{
    static QTemporaryDir root;
    static int count = 0;
    const QString folder = QDir(root.path()).filePath(QString::number(count++));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString peer = QString::fromUtf8(input.bytes());
    const QString other = QString::fromUtf8(input.bytes());
    const QByteArray fingerprint = input.bytes().toHex(':').toUpper();
    const QByteArray contents = input.rest();

    const QString folder = freshFolder();
    TlsTrustStore store(folder);
    QFile file(store.path());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    FUZZ_CHECK(file.write(contents) == contents.size());
    file.close();

    store.fingerprint(peer);
    const QByteArray otherBefore = store.fingerprint(other);
    if (!peer.isEmpty() && !fingerprint.isEmpty()) {
        store.trustAlways(peer, fingerprint);
        FUZZ_CHECK(store.fingerprint(peer) == fingerprint);
        if (other != peer) FUZZ_CHECK(store.fingerprint(other) == otherBefore);
    }
    QFile::remove(store.path());
    QDir().rmdir(folder);
    return 0;
}
