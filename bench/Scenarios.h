// One scenario of the benchmark, run in a process of its own so that its
// memory peak and start-up are its own. Each returns its figures; a figure
// named "ok" is false (with "why") when the result failed its check.
#pragma once

#include <QJsonObject>
#include <QString>

struct ScenarioOptions
{
    qint64 megabytes = 200;
    bool capture = true;     // the pages' captures on, as the program starts by default
    qint64 slowDiskMBps = 0; // the captures written no faster than this (0: as the disk takes them)
    // With a framing, the client page frames what it hears and shows each
    // message to one rule of this match (empty: no rule, nothing framed).
    QString framing;
    QString replyMatch;
};

// Every window and pane the scenarios make after this shows the entries'
// times in its gutter (the panes' "Show Times"); the paint row's log gets a
// link event before every entry, so that its marks show too.
void setPanesShowTimes(bool on);

QJsonObject runSink(const ScenarioOptions& options);
QJsonObject runFormat(const ScenarioOptions& options);
// What a log pays for memory alone: the same payload written 1 KiB at a
// time into fresh chunks, as the traffic log stores it, with no socket.
// ahead: chunks come backed from a reserve's own thread, as the log's do.
QJsonObject runFreshMemory(const ScenarioOptions& options, bool ahead);
QJsonObject runXxd(const ScenarioOptions& options);
// held: both client panes held through the flood and released after it.
// accessible: a stand-in for a screen reader listens to the panes.
QJsonObject runTcpFlood(const ScenarioOptions& options, bool held, bool accessible = false);
QJsonObject runUdpFlood(int datagramSize, int count);
QJsonObject runClients(int count);
QJsonObject runCrowd(int count);
QJsonObject runPaneOps(const ScenarioOptions& options);
// Keystrokes into a send box holding the largest datagram as hex, against a
// plain QLineEdit; then Alt+Enter of that box through the window.
QJsonObject runSendBox(int keystrokes);
// Paints of a 700x400 string pane of random bytes (a tenth of them control
// bytes or DEL), plain, held and all selected, and of its hex pane.
QJsonObject runPanePaint(int paints);
// A capture of about mb MB of 1 KiB TCP entries (text lines and binary,
// both directions) written at path, as a page writes it.
QJsonObject runMakeCapture(const QString& path, qint64 mb);
// The program as `Orvanel FILE` starts it: prints SHOWN once the capture
// window shows its first screen, then gives the window's RssAnon once the
// whole capture is read.
QJsonObject runCaptureOpen(const QString& path);
// Shows a window and returns once it is exposed and painted.
void showForStartup(bool minimal);
