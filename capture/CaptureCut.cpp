/*
 * Remembers once its reader reports a change, and from then on has logs drop that reader's bytes.
 */
#include "capture/CaptureCut.h"

#include "capture/CaptureReader.h"

bool CaptureCut::look()
{
    if (cut || !reader->changed()) return false;
    cut = true;
    return true;
}

void CaptureCut::loseBytes(std::initializer_list<TrafficLog*> logs) const
{
    if (!cut) return;
    for (TrafficLog* log : logs)
        if (log) log->loseBytesOf(reader);
}
