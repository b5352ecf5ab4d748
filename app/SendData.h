// What a page's send buttons hand to the socket: the send box's text with its
// optional CR and LF, or the bytes read from it as hex.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray ComposeSendData(const QString& sendBoxText, bool asHex, bool addCR, bool addLF);
