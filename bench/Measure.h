// Measuring instruments for the benchmark: a monotonic clock, the event
// loop's lateness seen by a 5 ms timer, CPU time of the GUI thread and the
// process's resident memory.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

double nowMs();             // monotonic, milliseconds
double threadCpuMs();       // CPU time of the calling thread
double processCpuMs();      // CPU time of every thread of the process
qint64 residentBytes();     // VmRSS now
qint64 anonResidentBytes(); // RssAnon now: what no file backs
qint64 peakResidentBytes(); // VmHWM since start or the last reset
void resetPeakResident();   // VmHWM back to VmRSS (where the kernel allows it)

// Ticks every 5 ms on the GUI thread and records how late each tick was:
// a handler that keeps the loop busy shows up as a late tick.
class StallProbe : public QObject
{
public:
    explicit StallProbe(std::function<void()> onTick = {});
    void start();
    void stop();
    double maxMs() const;
    double maxMsFrom(int tick) const; // from that tick on
    double percentileMs(double p) const;
    int ticks() const { return int(lateness.size()); }

private:
    void tick();
    QTimer timer;
    std::function<void()> onTick;
    double last = 0;
    std::vector<double> lateness;
};

// Median of a set of figures (the upper one of an even count's middle pair).
double median(std::vector<double> values);
