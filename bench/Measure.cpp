#include "Measure.h"

#include <QFile>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static qint64 statusField(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

qint64 residentBytes()
{
    return statusField("VmRSS");
}

qint64 anonResidentBytes()
{
    return statusField("RssAnon");
}

qint64 peakResidentBytes()
{
    return statusField("VmHWM");
}

void resetPeakResident()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

StallProbe::StallProbe(std::function<void()> onTick) : onTick(std::move(onTick))
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, this, [this] { tick(); });
}

void StallProbe::start()
{
    lateness.clear();
    lateness.reserve(1 << 16);
    last = nowMs();
    timer.start();
}

void StallProbe::stop()
{
    timer.stop();
}

void StallProbe::tick()
{
    const double now = nowMs();
    lateness.push_back(std::max(0.0, now - last - 5.0));
    last = now;
    if (onTick) onTick();
}

double StallProbe::maxMs() const
{
    return lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
}

double StallProbe::maxMsFrom(int tick) const
{
    if (tick >= int(lateness.size())) return 0;
    return *std::max_element(lateness.begin() + tick, lateness.end());
}

double StallProbe::percentileMs(double p) const
{
    if (lateness.empty()) return 0;
    std::vector<double> sorted = lateness;
    const size_t index = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + index, sorted.end());
    return sorted[index];
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
