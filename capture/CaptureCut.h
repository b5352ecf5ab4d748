// CaptureCut: a capture cut underneath by another program while a reader
// maps it. Entries logged from it point into its mapping, where what the
// file no longer holds reads as zeros: from the look that finds it cut on,
// they show as missing instead (TrafficLog::loseBytesOf), those logged
// later too.
#pragma once

#include "log/TrafficLog.h"

#include <initializer_list>
#include <memory>

class CaptureReader;

class CaptureCut
{
public:
    explicit CaptureCut(std::shared_ptr<CaptureReader> reader) : reader(std::move(reader)) {}

    // Looks whether the capture was cut; true only the first time it is
    // found so.
    bool look();
    bool found() const { return cut; }
    // Once it was found cut, the entries these logs hold from the capture
    // lose their bytes; nothing before. Null logs are passed over.
    void loseBytes(std::initializer_list<TrafficLog*> logs) const;

private:
    std::shared_ptr<CaptureReader> reader;
    bool cut = false;
};
