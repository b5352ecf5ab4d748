// What a page's send buttons hand to the socket: the send box's text with its
// optional CR and LF, or the bytes read from it as hex.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

QByteArray ComposeSendData(const QString& sendBoxText, bool asHex, bool addCR, bool addLF);

// Which send button a key in a send box clicks: Enter clicks "String",
// exactly Alt+Enter clicks "HEX"; any other key clicks nothing.
enum class SendKey { None, String, Hex };
SendKey SendKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Which way a key in a send box walks its history: Up to older sends, Down
// to newer ones; with Shift, Ctrl or Alt held it does not walk.
enum class HistoryKey { None, Older, Newer };
HistoryKey HistoryKeyFor(int key, Qt::KeyboardModifiers modifiers);
