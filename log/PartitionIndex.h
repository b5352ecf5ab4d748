// Binary search over positions whose keys are worked out, not stored: the
// log's entries and an entry's line breaks are found this way.
#pragma once

#include <QtGlobal>

// The first index of [from, to) for which holds is false, given that it is
// true for a leading run of them and false from there on; to if none.
template <typename Holds> qint64 partitionIndex(qint64 from, qint64 to, Holds holds)
{
    while (from < to) {
        const qint64 middle = from + (to - from) / 2;
        if (holds(middle))
            from = middle + 1;
        else
            to = middle;
    }
    return from;
}
