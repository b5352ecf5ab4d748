// SignalPipe: hands SIGTERM and SIGINT from their handler to the event loop.
// A handler may only do what is safe in a signal handler, so it writes a
// byte into a socket pair the loop watches. Each signal is handed on once;
// after it the system's default action holds again, so a second signal ends
// the program at once.
#pragma once

#include <QObject>

class QSocketNotifier;

class SignalPipe : public QObject
{
    Q_OBJECT
public:
    // From this call on; one at a time in the program.
    explicit SignalPipe(QObject* parent = nullptr);
    ~SignalPipe() override;

    // False when the socket pair could not be made: no signal is handed on.
    bool isWatching() const { return notifier != nullptr; }

signals:
    // Run by the event loop, once for each signal caught.
    void terminationAsked();

private:
    void readSignal();

    QSocketNotifier* notifier = nullptr;
};
