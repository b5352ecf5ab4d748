// What the client page and the server page share: the page's traffic log,
// its two log panes (LogPanes, views of the log), the send box
// and the send options. The window's handlers of both sides hand it what
// came, what happened to the link and what is to be sent.
#pragma once

#include "app/LogPanes.h"
#include "app/PageReplies.h"
#include "app/SendBoxTemplates.h"
#include "app/SendTarget.h"
#include "capture/CaptureLink.h"
#include "capture/PageCapture.h"
#include "log/TrafficLog.h"
#include "net/Endpoint.h"
#include "widgets/SendHistory.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class SendBox;

class TrafficPage : public LogPanes
{
public:
    // Builds the panes, splitter, send box and send group into page, named
    // for the side ("Cli" or "Srv"): MemoCliString, EditCliSend, ...; its
    // captures are named captureName ("Client", "Server").
    TrafficPage(QWidget* page, const QString& side, int topPaneHeight, const QString& captureName);

    // Every block received and every send, stored once; both panes render
    // their text from it.
    TrafficLog& log() { return trafficLog; }
    const TrafficLog& log() const { return trafficLog; }
    // Everything logged, also written to the page's capture file while one runs.
    PageCapture& capture() { return pageCapture; }
    const PageCapture& capture() const { return pageCapture; }
    SendBox* sendBox() const { return box; }
    QGroupBox* sendGroup() const { return group; }
    QPushButton* stringButton() const { return stringSend; }
    QPushButton* hexButton() const { return hexSend; }
    QCheckBox* locEcho() const { return echoBox; }
    QCheckBox* sendCR() const { return crBox; }
    QCheckBox* sendLF() const { return lfBox; }
    // What the page's links hear, answered by its reply rules.
    PageReplies& replies() { return pageReplies; }
    const PageReplies& replies() const { return pageReplies; }
    // A block from a link's peer, logged once; the hex pane, then the
    // string pane shows it (or keeps it pending while held). Named once for
    // the link (the log and the capture know it again by its serial), its
    // two ends kept in the capture.
    void logReceived(const PeerName& peer, const LinkEnds& ends, const QByteArray& block);
    // A datagram to the bound socket, sent to local:localPort: its sender
    // named as a link's peer is, the text made again only when another
    // sender comes. One the capture cannot take is counted.
    void logDatagram(const QHostAddress& local, quint16 localPort, const QHostAddress& sender,
                     quint16 port, const QByteArray& block);
    // A send, logged once: its echo line (or an empty line) shows in the
    // string pane, then the hex pane.
    void logSend(const QByteArray& destination, const LinkEnds& ends, const QByteArray& data);
    // Something happened to the link (LinkEvents): kept in the log beside
    // the entries, marked in both panes, written to the capture.
    // With the link's ends, the event names its link in the capture.
    void logEvent(LinkEventKind kind, const QString& text, const LinkEnds* ends = nullptr);
    // The same with the ends as its text: "127.0.0.1:40000 -> 127.0.0.1:5000".
    void logEvent(LinkEventKind kind, const LinkEnds& ends);
    // Capturing turned off and on again: the same file goes on, the gap
    // marked in it and in the panes.
    void pauseCapture();
    void resumeCapture();
    // The send button clicked: what it composes goes to target, by the rule
    // both pages send by (SendTarget); then the box is done with.
    void send(const QObject* button, const SendTarget& target);
    // The same to each target in turn, each send logged on its own; every
    // target is asked first, so one that refuses stops them all unlogged.
    void send(const QObject* button, const std::vector<SendTarget>& targets);
    // What the send button clicked hands to the socket: the box's text with
    // the ticked CR and LF, or, for "HEX", the bytes read from it; for
    // Ctrl+Enter, the bytes the text renders to as a template.
    QByteArray composeSend(const QObject* button) const;
    // After a send: the box's text kept in the history when the socket was
    // handed something, then the box emptied and focused for the next line.
    void sendDone(bool dataWent);
    // Enter clicks "String", Alt+Enter "HEX", Ctrl+Enter sends the text as a
    // template; Up and Down walk the history. True when the key was used.
    bool sendKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The page is shown: panes that are not held show their end; the send box gets the focus.
    void shown();

private:
    TrafficLog trafficLog;
    PageCapture pageCapture;
    SendBox* box;
    QGroupBox* group;
    QPushButton* stringSend;
    QPushButton* hexSend;
    QCheckBox* echoBox;
    QCheckBox* crBox;
    QCheckBox* lfBox;
    // What was sent from this page, for Up and Down in the send box.
    SendHistory history;
    PageReplies pageReplies{*this};

    // Shows what was received.
    void deliverReceived();
    void logged(const PeerText& peer, const LinkEnds& ends, EntryKind kind, const QByteArray& bytes,
                qint64 timeMicros);

    // Set while Ctrl+Enter's send runs through the String button's path.
    bool sendingTemplate = false;
    SendBoxTemplates templates;

    SenderNames datagramSenders;
    // The last link's fields as the capture takes them, made again only
    // for another link.
    CaptureLink capturedLink;
};
