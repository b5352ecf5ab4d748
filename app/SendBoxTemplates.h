// The send box's text sent as a template (Ctrl+Enter): parsed from the box
// each time, rendered with the page's own count of template sends.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>

class SendBox;

class SendBoxTemplates
{
public:
    // The bytes the box's text renders to, {counter} being the number this
    // send would have. A text that does not parse has its faulty place
    // selected in the box and its TemplateError thrown, so nothing goes.
    QByteArray compose(SendBox& box, TextEncoding encoding) const;
    // A composed send was handed to the socket: the next one counts on.
    void sent() { ++count; }

private:
    quint64 count = 0;
};
