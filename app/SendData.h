// What a page's send buttons hand to the socket: the send box's text in the
// page's encoding with its optional CR and LF, or the bytes read from it as
// hex.
#pragma once

#include "traffic/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <Qt>

// A text with a character the encoding has no bytes for is refused whole
// (std::runtime_error naming the character), never sent with a stand-in.
QByteArray composeSendData(const QString& sendBoxText, bool asHex, bool addCR, bool addLF,
                           TextEncoding encoding = TextEncoding::Windows1251);

// Which send button a key in a send box clicks: Enter clicks "String",
// exactly Alt+Enter clicks "HEX", exactly Ctrl+Enter sends the text as a
// template; any other key clicks nothing.
enum class SendKey { None, String, Hex, Template };
SendKey sendKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Which way a key in a send box walks its history: Up to older sends, Down
// to newer ones; with Shift, Ctrl or Alt held it does not walk.
enum class HistoryKey { None, Older, Newer };
HistoryKey historyKeyFor(int key, Qt::KeyboardModifiers modifiers);
