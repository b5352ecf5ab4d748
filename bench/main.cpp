// orvanel-bench: drives the real window offscreen through floods, crowds
// and a large pane, next to the reference readers it is measured against.
// Every row runs several times, each in a fresh process; the figures are
// medians. Usage: orvanel-bench [--mb N] [--pane-mb N] [--runs N] [--only a,b] [--times]
// (--times: every pane shows the entries' times in its gutter; the paint
// row's panes a link event's mark on every entry's line too)
#include "CrowdProcess.h"
#include "Measure.h"
#include "Scenarios.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

struct Row
{
    QString name;
    QStringList args; // for the child
    QJsonObject figures;
    bool ok = true;
    QString why;
};

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    return env;
}

QJsonObject runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child")} + args);
    child.waitForFinished(-1);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT ")) return QJsonDocument::fromJson(line.mid(7)).object();
    }
    return QJsonObject{
        {"ok", false},
        {"why", QStringLiteral("the run did not finish (exit %1)").arg(child.exitCode())}};
}

// Start to window shown, measured from outside the process.
QJsonObject runStartup(const QString& which)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    const double t0 = nowMs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    double shown = 0;
    QByteArray out;
    while (child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        if (out.contains("SHOWN")) {
            shown = nowMs() - t0;
            break;
        }
    }
    child.waitForFinished(-1);
    return QJsonObject{{"ms", shown}, {"ok", shown > 0}};
}

// A capture opened as `Orvanel FILE` opens it: the first screen measured
// from outside the process, the rest as the child tells it.
QJsonObject runCaptureOpenTimed(const QString& path)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double t0 = nowMs();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("capture-open"), path});
    double shown = 0;
    QByteArray out;
    while (child.waitForReadyRead(600000)) {
        out += child.readAllStandardOutput();
        if (!shown && out.contains("SHOWN")) shown = nowMs() - t0;
        if (out.contains("RESULT ")) break;
    }
    child.waitForFinished(-1);
    out += child.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("RESULT ")) continue;
        QJsonObject result = QJsonDocument::fromJson(line.mid(7)).object();
        result["first_screen_ms"] = shown;
        return result;
    }
    return QJsonObject{{"ok", false}, {"why", QStringLiteral("the run did not finish")}};
}

// Medians of every number (and of every element of a list of numbers).
QJsonObject medianOf(const QList<QJsonObject>& runs, bool* ok, QString* why)
{
    QJsonObject out;
    *ok = true;
    for (const QJsonObject& run : runs) {
        if (!run.value("ok").toBool()) {
            *ok = false;
            *why = run.value("why").toString();
        }
    }
    for (const QString& key : runs.first().keys()) {
        const QJsonValue first = runs.first().value(key);
        if (first.isDouble()) {
            std::vector<double> values;
            for (const QJsonObject& run : runs)
                values.push_back(run.value(key).toDouble());
            out[key] = median(values);
        } else if (first.isArray()) {
            QJsonArray medians;
            for (qsizetype i = 0; i < first.toArray().size(); ++i) {
                std::vector<double> values;
                for (const QJsonObject& run : runs)
                    values.push_back(run.value(key).toArray().at(i).toDouble());
                medians.append(median(values));
            }
            out[key] = medians;
        }
    }
    out["runs"] = int(runs.size());
    out["ok"] = *ok;
    return out;
}

QString fixed(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

void print(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int childMain(const QStringList& args)
{
    const QString what = args.value(0);
    setPanesShowTimes(args.contains(QStringLiteral("--times")));
    ScenarioOptions options;
    const int mb = args.indexOf(QStringLiteral("--mb"));
    if (mb >= 0) options.megabytes = args.value(mb + 1).toLongLong();
    options.capture = !args.contains(QStringLiteral("--no-capture"));
    const int slow = args.indexOf(QStringLiteral("--slow-disk"));
    if (slow >= 0) options.slowDiskMBps = args.value(slow + 1).toLongLong();
    const int framing = args.indexOf(QStringLiteral("--framing"));
    if (framing >= 0) options.framing = args.value(framing + 1);
    const int rule = args.indexOf(QStringLiteral("--rule"));
    if (rule >= 0) options.replyMatch = args.value(rule + 1);
    if (what == QLatin1String("startup-window") || what == QLatin1String("startup-minimal")) {
        showForStartup(what == QLatin1String("startup-minimal"));
        print(QStringLiteral("SHOWN"));
        return 0;
    }
    QJsonObject result;
    if (what == QLatin1String("sink"))
        result = runSink(options);
    else if (what == QLatin1String("format"))
        result = runFormat(options);
    else if (what == QLatin1String("fresh-memory"))
        result = runFreshMemory(options, false);
    else if (what == QLatin1String("fresh-memory-ahead"))
        result = runFreshMemory(options, true);
    else if (what == QLatin1String("xxd"))
        result = runXxd(options);
    else if (what == QLatin1String("tcp-flood"))
        result = runTcpFlood(options, false);
    else if (what == QLatin1String("tcp-held"))
        result = runTcpFlood(options, true);
    else if (what == QLatin1String("tcp-flood-a11y"))
        result = runTcpFlood(options, false, true);
    else if (what == QLatin1String("udp-flood"))
        result = runUdpFlood(args.value(1).toInt(), args.value(2).toInt());
    else if (what == QLatin1String("clients"))
        result = runClients(args.value(1).toInt());
    else if (what == QLatin1String("crowd"))
        result = runCrowd(args.value(1).toInt());
    else if (what == QLatin1String("pane-ops"))
        result = runPaneOps(options);
    else if (what == QLatin1String("sendbox"))
        result = runSendBox(args.value(1).toInt());
    else if (what == QLatin1String("pane-paint"))
        result = runPanePaint(args.value(1).toInt());
    else if (what == QLatin1String("make-capture"))
        result = runMakeCapture(args.value(1), args.value(2).toLongLong());
    else if (what == QLatin1String("capture-open"))
        result = runCaptureOpen(args.value(1));
    else
        return 2;
    print(QStringLiteral("RESULT ") +
          QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // 1,000 clients and the server's ends of them need more descriptors.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.value(0) == QLatin1String("--crowd"))
        return crowdMain(quint16(args.value(1).toUInt()), args.value(2).toInt(), args.value(3));
    if (args.value(0) == QLatin1String("--child")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return childMain(args.mid(1));
    }
    QCoreApplication app(argc, argv);
    const auto option = [&](const char* name, qint64 fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 ? args.value(at + 1).toLongLong() : fallback;
    };
    const qint64 mb = std::clamp<qint64>(option("--mb", 200), 1, 1024);
    const qint64 paneMb = option("--pane-mb", 200);
    const int runs = int(std::max<qint64>(1, option("--runs", 3)));
    const int onlyAt = args.indexOf(QStringLiteral("--only"));
    const QStringList only =
        onlyAt >= 0 ? args.value(onlyAt + 1).split(QLatin1Char(',')) : QStringList();
    const auto wanted = [&](const QString& name) {
        if (name == QLatin1String("tcp-flood-4g") || name == QLatin1String("capture-open-4g"))
            return only.contains(name);
        return only.isEmpty() || only.contains(name);
    };
    const bool haveXxd = !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty() &&
                         !QStandardPaths::findExecutable(QStringLiteral("xxd")).isEmpty();

    const QString mbText = QString::number(mb);
    QList<Row> rows = {
        {QStringLiteral("sink"), {QStringLiteral("sink"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("format"), {QStringLiteral("format"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("xxd"), {QStringLiteral("xxd"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("fresh-memory"),
         {QStringLiteral("fresh-memory"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("fresh-memory-ahead"),
         {QStringLiteral("fresh-memory-ahead"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("tcp-flood"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), mbText}},
        {QStringLiteral("tcp-flood-nocapture"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), mbText,
          QStringLiteral("--no-capture")}},
        {QStringLiteral("tcp-held"), {QStringLiteral("tcp-held"), QStringLiteral("--mb"), mbText}},
        // Framed by lines and shown to a rule that never fires, in turns
        // with the same flood unframed.
        {QStringLiteral("tcp-flood-framed"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), mbText, QStringLiteral("--framing"),
          QStringLiteral("line"), QStringLiteral("--rule"),
          QStringLiteral("contains:{hex 00 ff 00 ff}never here")}},
        // The capture's disk slower than the flood: the page reads more
        // slowly, the window keeps its pace.
        {QStringLiteral("tcp-flood-slowdisk"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), mbText,
          QStringLiteral("--slow-disk"), QStringLiteral("50")}},
        {QStringLiteral("tcp-flood-a11y"),
         {QStringLiteral("tcp-flood-a11y"), QStringLiteral("--mb"), mbText}},
        // Long floods slow down as fresh memory runs out: one run of 1 GB.
        {QStringLiteral("tcp-flood-1g"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), QStringLiteral("1024")}},
        // 4 GB with the capture on, for the window's RssAnon at the end: run
        // by hand once (--only tcp-flood-4g), never by default.
        {QStringLiteral("tcp-flood-4g"),
         {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), QStringLiteral("4096")}},
        {QStringLiteral("udp-flood-64"),
         {QStringLiteral("udp-flood"), QStringLiteral("64"), QStringLiteral("100000")}},
        {QStringLiteral("udp-flood-1400"),
         {QStringLiteral("udp-flood"), QStringLiteral("1400"), QStringLiteral("40000")}},
        {QStringLiteral("udp-flood-16k"),
         {QStringLiteral("udp-flood"), QStringLiteral("16384"), QStringLiteral("4000")}},
        {QStringLiteral("clients"), {QStringLiteral("clients"), QStringLiteral("1000")}},
        {QStringLiteral("clients-10k"), {QStringLiteral("crowd"), QStringLiteral("10000")}},
        {QStringLiteral("pane-ops"),
         {QStringLiteral("pane-ops"), QStringLiteral("--mb"), QString::number(paneMb)}},
        {QStringLiteral("sendbox"), {QStringLiteral("sendbox"), QStringLiteral("200")}},
        {QStringLiteral("pane-paint"), {QStringLiteral("pane-paint"), QStringLiteral("300")}},
        {QStringLiteral("startup"), {}},
        // A 4 GB capture opened as `Orvanel FILE`: run by hand
        // (--only capture-open-4g), never by default.
        {QStringLiteral("capture-open-4g"), {}},
    };
    if (args.contains(QStringLiteral("--times")))
        for (Row& row : rows)
            row.args << QStringLiteral("--times");
    QMap<QString, Row> done;
    const auto finish = [&](Row& row) {
        row.figures["ok"] = row.ok;
        if (!row.ok) row.figures["why"] = row.why;
        done[row.name] = row;
    };
    for (Row& row : rows) {
        if (done.contains(row.name)) continue; // run in turns with another
        const QString family = row.name.startsWith(QLatin1String("udp-flood"))
                                   ? QStringLiteral("udp-flood")
                                   : row.name;
        if (!wanted(row.name) && !wanted(family)) continue;
        if (row.name == QLatin1String("xxd") && !haveXxd) {
            print(QStringLiteral("# xxd: socat or xxd is not installed, no reference row"));
            continue;
        }
        std::fprintf(stderr, "running %s ...\n", qPrintable(row.name));
        if (row.name == QLatin1String("capture-open-4g")) {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("4g.orvcap"));
            const QJsonObject made =
                runChild({QStringLiteral("make-capture"), path, QStringLiteral("4096")});
            QList<QJsonObject> results;
            for (int i = 0; made.value("ok").toBool() && i < runs; ++i)
                results << runCaptureOpenTimed(path);
            if (results.isEmpty()) results << made;
            row.figures = medianOf(results, &row.ok, &row.why);
            row.figures["file_mb"] = made.value("file_mb");
        } else if (row.name == QLatin1String("startup")) {
            QList<QJsonObject> window, minimal;
            for (int i = 0; i < std::max(runs, 5); ++i) {
                window << runStartup(QStringLiteral("startup-window"));
                minimal << runStartup(QStringLiteral("startup-minimal"));
            }
            bool okW = true, okM = true;
            QString why;
            const QJsonObject w = medianOf(window, &okW, &why);
            const QJsonObject m = medianOf(minimal, &okM, &why);
            row.figures =
                QJsonObject{{"window_ms", w["ms"]},
                            {"minimal_ms", m["ms"]},
                            {"ratio", w["ms"].toDouble() / std::max(1e-3, m["ms"].toDouble())},
                            {"runs", w["runs"]}};
            row.ok = okW && okM;
        } else {
            QList<QJsonObject> results, partnerResults;
            const int times = row.name.startsWith(QLatin1String("tcp-flood-1g")) ||
                                      row.name == QLatin1String("tcp-flood-4g")
                                  ? 1
                                  : runs;
            // The capture's cost is the ratio of two rows: their runs take
            // turns, so that whatever else the machine does in the while
            // weighs on both alike.
            Row* partner = nullptr;
            if (row.name == QLatin1String("tcp-flood") &&
                wanted(QStringLiteral("tcp-flood-nocapture")))
                for (Row& other : rows)
                    if (other.name == QLatin1String("tcp-flood-nocapture")) partner = &other;
            if (partner)
                std::fprintf(stderr, "running %s in turns ...\n", qPrintable(partner->name));
            const bool framed = row.name == QLatin1String("tcp-flood-framed");
            QList<QJsonObject> unframed;
            for (int i = 0; i < times; ++i) {
                results << runChild(row.args);
                if (partner) partnerResults << runChild(partner->args);
                if (framed)
                    unframed << runChild(
                        {QStringLiteral("tcp-flood"), QStringLiteral("--mb"), mbText});
            }
            row.figures = medianOf(results, &row.ok, &row.why);
            if (framed) {
                bool ok = true;
                QString why;
                const QJsonObject bare = medianOf(unframed, &ok, &why);
                row.figures["unframed_mbps"] = bare["mbps"];
                row.ok = row.ok && ok;
                if (!ok) row.why = why;
            }
            if (partner) {
                partner->figures = medianOf(partnerResults, &partner->ok, &partner->why);
                finish(*partner);
            }
        }
        finish(row);
    }

    const double xxd = done.value(QStringLiteral("xxd")).figures.value("mbps").toDouble();
    const double format = done.value(QStringLiteral("format")).figures.value("mbps").toDouble();
    const double sink = done.value(QStringLiteral("sink")).figures.value("mbps").toDouble();
    const auto ratio = [](double a, double b) {
        return b > 0 ? fixed(a / b, 2) : QStringLiteral("-");
    };

    print(QStringLiteral(
              "\n# orvanel-bench: %1 MB streams, %2 runs each (medians), pane-ops on %3 MB")
              .arg(mb)
              .arg(runs)
              .arg(paneMb));
    print(QStringLiteral("| row | MB/s | x xxd | x format | x sink | last/first slice | CPU ms/MB "
                         "| RSS B/B | stall max ms | stall p99 ms | check |"));
    print(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|---|"));
    for (const QString& name :
         {QStringLiteral("sink"), QStringLiteral("format"), QStringLiteral("xxd"),
          QStringLiteral("fresh-memory"), QStringLiteral("fresh-memory-ahead"),
          QStringLiteral("tcp-flood"), QStringLiteral("tcp-held"),
          QStringLiteral("tcp-flood-slowdisk"), QStringLiteral("tcp-flood-framed"),
          QStringLiteral("tcp-flood-nocapture"), QStringLiteral("tcp-flood-a11y"),
          QStringLiteral("tcp-flood-1g"), QStringLiteral("tcp-flood-4g")}) {
        if (!done.contains(name)) continue;
        const QJsonObject f = done[name].figures;
        const auto num = [&](const char* key, int decimals = 1) {
            return f.contains(QLatin1String(key)) ? fixed(f.value(key).toDouble(), decimals)
                                                  : QStringLiteral("-");
        };
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 |")
                  .arg(name, num("mbps"), ratio(f["mbps"].toDouble(), xxd),
                       ratio(f["mbps"].toDouble(), format), ratio(f["mbps"].toDouble(), sink),
                       num("last_over_first", 2), num("cpu_ms_per_mb", 2),
                       num("peak_rss_bytes_per_byte", 2), num("stall_max_ms"))
                  .arg(num("stall_p99_ms"))
                  .arg(f["ok"].toBool() ? QStringLiteral("ok")
                                        : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("tcp-flood-a11y")) &&
        done.contains(QStringLiteral("tcp-flood"))) {
        const QJsonObject f = done[QStringLiteral("tcp-flood-a11y")].figures;
        print(QStringLiteral("\ntcp-flood-a11y: %1 x tcp-flood; %2 notices, %3 characters read, "
                             "%4 framework events")
                  .arg(ratio(f["mbps"].toDouble(),
                             done[QStringLiteral("tcp-flood")].figures["mbps"].toDouble()),
                       fixed(f["a11y_notices"].toDouble(), 0),
                       fixed(f["a11y_chars_read"].toDouble(), 0),
                       fixed(f["a11y_framework_events"].toDouble(), 0)));
    }
    if (done.contains(QStringLiteral("tcp-flood")) &&
        done.contains(QStringLiteral("tcp-flood-nocapture"))) {
        const QJsonObject on = done[QStringLiteral("tcp-flood")].figures;
        const QJsonObject off = done[QStringLiteral("tcp-flood-nocapture")].figures;
        print(QStringLiteral("\ncapture: tcp-flood with it on %1 x off; window RssAnon at the end "
                             "%2 MB on, %3 MB off")
                  .arg(ratio(on["mbps"].toDouble(), off["mbps"].toDouble()),
                       fixed(on["rss_anon_mb"].toDouble()), fixed(off["rss_anon_mb"].toDouble())));
    }
    if (done.contains(QStringLiteral("tcp-flood-framed"))) {
        const QJsonObject f = done[QStringLiteral("tcp-flood-framed")].figures;
        print(QStringLiteral("\nreplies: tcp-flood with a line framing and one contains: rule that "
                             "never fires %1 x without (%2 MB/s unframed, in turns)")
                  .arg(ratio(f["mbps"].toDouble(), f["unframed_mbps"].toDouble()),
                       fixed(f["unframed_mbps"].toDouble())));
    }
    if (done.contains(QStringLiteral("tcp-flood-4g"))) {
        const QJsonObject f = done[QStringLiteral("tcp-flood-4g")].figures;
        print(QStringLiteral("\ntcp-flood-4g (capture on): window RssAnon at the end %1 MB")
                  .arg(fixed(f["rss_anon_mb"].toDouble())));
    }
    if (done.contains(QStringLiteral("capture-open-4g"))) {
        const QJsonObject f = done[QStringLiteral("capture-open-4g")].figures;
        print(
            QStringLiteral("\ncapture-open-4g (%1 MB): first screen %2 ms from start-up, the rest "
                           "read %3 ms later; window RssAnon then %4 MB")
                .arg(fixed(f["file_mb"].toDouble(), 0), fixed(f["first_screen_ms"].toDouble(), 0),
                     fixed(f["rest_loaded_ms"].toDouble(), 0), fixed(f["rss_anon_mb"].toDouble())));
    }
    if (done.contains(QStringLiteral("tcp-held"))) {
        const QJsonObject f = done[QStringLiteral("tcp-held")].figures;
        print(
            QStringLiteral("\ntcp-held release: %1 ms per pane, longest stall during release %2 ms")
                .arg(fixed(f["release_ms"].toDouble()),
                     fixed(f["release_stall_max_ms"].toDouble())));
    }
    print(QStringLiteral("\n| udp-flood | sent | logged | lost | datagrams/s | MB/s | stall max ms "
                         "| stall p99 ms | check |"));
    print(QStringLiteral("|---|---|---|---|---|---|---|---|---|"));
    for (const QString& name : {QStringLiteral("udp-flood-64"), QStringLiteral("udp-flood-1400"),
                                QStringLiteral("udp-flood-16k")}) {
        if (!done.contains(name)) continue;
        const QJsonObject f = done[name].figures;
        print(QStringLiteral("| %1 B | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                  .arg(QString::number(f["size"].toDouble()), QString::number(f["sent"].toDouble()),
                       QString::number(f["logged"].toDouble()),
                       QString::number(f["lost"].toDouble()), fixed(f["dps"].toDouble(), 0),
                       fixed(f["mbps"].toDouble()), fixed(f["stall_max_ms"].toDouble()),
                       fixed(f["stall_p99_ms"].toDouble()))
                  .arg(f["ok"].toBool() ? QStringLiteral("ok")
                                        : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("clients"))) {
        const QJsonObject f = done[QStringLiteral("clients")].figures;
        print(QStringLiteral(
                  "\nclients: %1 accepted in %2 ms (longest stall %3 ms), all left in %4 ms; "
                  "stall max %5 ms, p99 %6 ms; %7")
                  .arg(QString::number(f["clients"].toDouble()),
                       fixed(f["accept_all_ms"].toDouble()),
                       fixed(f["accept_stall_max_ms"].toDouble()),
                       fixed(f["leave_all_ms"].toDouble()), fixed(f["stall_max_ms"].toDouble()),
                       fixed(f["stall_p99_ms"].toDouble()),
                       f["ok"].toBool() ? QStringLiteral("ok")
                                        : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("clients-10k"))) {
        const QJsonObject f = done[QStringLiteral("clients-10k")].figures;
        print(
            QStringLiteral("clients-10k: %1 accepted in %2 ms (longest stall %3 ms), %4 greeted "
                           "in %5 ms (%6 ms), all left in %7 ms (%8 ms); stall max %9 ms, "
                           "p99 %10 ms; %11")
                .arg(QString::number(f["clients"].toDouble()), fixed(f["accept_all_ms"].toDouble()),
                     fixed(f["accept_stall_max_ms"].toDouble()),
                     QString::number(f["greetings"].toDouble()), fixed(f["greet_ms"].toDouble()),
                     fixed(f["greet_stall_max_ms"].toDouble()), fixed(f["leave_all_ms"].toDouble()),
                     fixed(f["leave_stall_max_ms"].toDouble()), fixed(f["stall_max_ms"].toDouble()))
                .arg(fixed(f["stall_p99_ms"].toDouble()))
                .arg(f["ok"].toBool() ? QStringLiteral("ok")
                                      : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("pane-ops"))) {
        const QJsonObject f = done[QStringLiteral("pane-ops")].figures;
        print(QStringLiteral("\npane-ops on a %1 MB pane: find %2 ms, locate %3 ms, save %4 ms (%5 "
                             "MB/s; disk %6 MB/s), "
                             "select all %7 ms, copy 1 MB %8 ms, scroll to end + paint %9 ms, "
                             "paint window %10 ms; %11")
                  .arg(fixed(f["pane_mb"].toDouble(), 0), fixed(f["find_ms"].toDouble()),
                       fixed(f["locate_ms"].toDouble(), 2), fixed(f["save_ms"].toDouble()),
                       fixed(f["save_mbps"].toDouble(), 0), fixed(f["disk_mbps"].toDouble(), 0),
                       fixed(f["select_all_ms"].toDouble(), 2), fixed(f["copy_1mb_ms"].toDouble()),
                       fixed(f["scroll_to_end_ms"].toDouble()))
                  .arg(fixed(f["paint_window_ms"].toDouble()),
                       f["ok"].toBool() ? QStringLiteral("ok")
                                        : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("sendbox"))) {
        const QJsonObject f = done[QStringLiteral("sendbox")].figures;
        print(
            QStringLiteral("\nsendbox: %1 characters, %2 keystrokes with repaint: mean %3 ms, max "
                           "%4 ms (CPU: mean %5 ms, max %6 ms); QLineEdit: mean %7 ms, max %8 ms "
                           "(CPU max %9 ms)")
                .arg(QString::number(f["characters"].toDouble()),
                     QString::number(f["keystrokes"].toDouble()),
                     fixed(f["key_mean_ms"].toDouble(), 2), fixed(f["key_max_ms"].toDouble(), 2),
                     fixed(f["key_cpu_mean_ms"].toDouble(), 2),
                     fixed(f["key_cpu_max_ms"].toDouble(), 2),
                     fixed(f["lineedit_key_mean_ms"].toDouble()),
                     fixed(f["lineedit_key_max_ms"].toDouble()),
                     fixed(f["lineedit_key_cpu_max_ms"].toDouble())));
        print(QStringLiteral("sendbox: paste %1 ms (QLineEdit %2 ms); Alt+Enter of the full box "
                             "through the window: mean %3 ms, max %4 ms; %5")
                  .arg(fixed(f["paste_ms"].toDouble()), fixed(f["lineedit_paste_ms"].toDouble()),
                       fixed(f["enter_mean_ms"].toDouble()), fixed(f["enter_max_ms"].toDouble()),
                       f["ok"].toBool() ? QStringLiteral("ok")
                                        : QStringLiteral("FAILED: ") + f["why"].toString()));
    }
    if (done.contains(QStringLiteral("pane-paint"))) {
        const QJsonObject f = done[QStringLiteral("pane-paint")].figures;
        print(QStringLiteral("\npane-paint: 700x400 pane of random bytes, ms per paint (median of "
                             "%1): string %2, held %3, selected %4, hex %5, gutter %6")
                  .arg(QString::number(f["paints"].toDouble()), fixed(f["string_ms"].toDouble(), 2),
                       fixed(f["held_ms"].toDouble(), 2), fixed(f["selected_ms"].toDouble(), 2),
                       fixed(f["hex_ms"].toDouble(), 2), fixed(f["gutter_ms"].toDouble(), 3)));
    }
    if (done.contains(QStringLiteral("startup"))) {
        const QJsonObject f = done[QStringLiteral("startup")].figures;
        print(QStringLiteral("\nstartup: window %1 ms, minimal Qt window %2 ms, ratio %3")
                  .arg(fixed(f["window_ms"].toDouble()), fixed(f["minimal_ms"].toDouble()),
                       fixed(f["ratio"].toDouble(), 2)));
    }
    print(QString());
    for (const Row& row : std::as_const(done)) {
        QJsonObject line = row.figures;
        line["scenario"] = row.name;
        print(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
    }
    bool allOk = true;
    for (const Row& row : std::as_const(done))
        allOk = allOk && row.ok;
    return allOk ? 0 : 1;
}
