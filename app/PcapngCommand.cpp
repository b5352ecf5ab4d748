#include "PcapngCommand.h"

#include <cstdio>

// Until the capture store's reader is here.
int ExportCaptureToPcapng(const QString& capturePath, const QString&)
{
    std::fprintf(stderr, "Orvanel: %s: captures cannot be read yet\n", qUtf8Printable(capturePath));
    return 1;
}
