// One scenario of the benchmark, run in a process of its own so that its
// memory peak and start-up are its own. Each returns its figures; a figure
// named "ok" is false (with "why") when the result failed its check.
#pragma once

#include <QJsonObject>
#include <QString>

struct ScenarioOptions
{
    qint64 megabytes = 200;
};

QJsonObject runSink(const ScenarioOptions& options);
QJsonObject runFormat(const ScenarioOptions& options);
QJsonObject runXxd(const ScenarioOptions& options);
QJsonObject runTcpFlood(const ScenarioOptions& options, bool held);
QJsonObject runUdpFlood(int datagramSize, int count);
QJsonObject runClients(int count);
QJsonObject runPaneOps(const ScenarioOptions& options);
// Keystrokes into a send box holding the largest datagram as hex, against a
// plain QLineEdit; then Alt+Enter of that box through the window.
QJsonObject runSendBox(int keystrokes);
// Shows a window and returns once it is exposed and painted.
void showForStartup(bool minimal);
