// Translates Qt's socket failures, and the system's own error numbers, into
// the WinSock numbers our messages and events carry.
#pragma once

#include <QAbstractSocket>
#include <QString>

// Never 0: every failure gets a code. Qt folds several system errors into
// NetworkError; its (untranslated) text tells them apart.
int winSockCodeOf(QAbstractSocket::SocketError error, const QString& errorString);

inline int winSockCodeOf(const QAbstractSocket& socket)
{
    return winSockCodeOf(socket.error(), socket.errorString());
}

// The WinSock code of an error number of the system's socket calls (errno).
// Never 0.
int winSockCodeOfSystemError(int error);
