#include "app/SendData.h"

#include "traffic/Cp1251.h"
#include "traffic/HexText.h"

#include <stdexcept>

QByteArray composeSendData(const QString& sendBoxText, bool asHex, bool addCR, bool addLF,
                           TextEncoding encoding)
{
    if (asHex) return HexDigitsToBytes(NormalizeHexDigits(Cp1251::encode(sendBoxText)));
    const EncodedText encoded = encodeText(sendBoxText, encoding);
    if (encoded.unencodable >= 0)
        throw std::runtime_error(unencodableMessage(sendBoxText, encoded.unencodable, encoding)
                                     .toLocal8Bit()
                                     .toStdString());
    QByteArray data = encoded.bytes;
    if (addCR) data += '\r';
    if (addLF) data += '\n';
    return data;
}

SendKey sendKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return SendKey::None;
    const auto held = modifiers & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (held == Qt::AltModifier) return SendKey::Hex;
    return held == Qt::ControlModifier ? SendKey::Template : SendKey::String;
}

HistoryKey historyKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) return HistoryKey::None;
    if (key == Qt::Key_Up) return HistoryKey::Older;
    if (key == Qt::Key_Down) return HistoryKey::Newer;
    return HistoryKey::None;
}
