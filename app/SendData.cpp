#include "SendData.h"

#include "Cp1251.h"
#include "HexText.h"

QByteArray ComposeSendData(const QString& sendBoxText, bool asHex, bool addCR, bool addLF)
{
    const QByteArray text = Cp1251::encode(sendBoxText);
    if (asHex) return HexDigitsToBytes(NormalizeHexDigits(text));
    QByteArray data = text;
    if (addCR) data += '\r';
    if (addLF) data += '\n';
    return data;
}
