// A real TForm1 for tests: shown on the offscreen platform, its boxes and
// dialogs answered by a recorder, its settings kept in a temporary folder.
#pragma once

#include "app/Unit1.h"
#include "app/UserDialogs.h"
#include "loopback_fixture.h"
#include "net/WSocket.h"
#include "net/WSocketServer.h"
#include "panes/BPMemo.h"
#include "panes/FindDialog.h"
#include "support/ScrollBarPart.h"
#include "widgets/PanePanel.h"
#include "widgets/RadioGroup.h"
#include "widgets/SendBox.h"

#include <QAction>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

class QScrollBar;

// A control of the window, found as a user's tools find it: by its
// objectName. One that is missing ends the test run with its name.
template <class T> T* control(TForm1& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

struct RecordedDialogs : UserDialogs
{
    QStringList messages;   // the program's own checks
    QStringList errors;     // the error box, as shown (with its final ".")
    QStringList findErrors; // the find dialog's "Error" box
    QStringList saveNamesToGive;
    QStringList lastNamesOffered;
    QStringList openNamesToGive; // for the open dialogs (capture files, PEM files)
    QStringList openFoldersOffered;
    QStringList exportNamesToGive; // pcapng files, for the export dialog
    QStringList notices;           // shown without holding the window
    QStringList foldersToGive;
    QStringList textsToGive; // typed into a question's line
    QStringList textLabels;  // the questions asked

    void ShowMessage(const QString& text) override { messages << text; }
    void ShowError(const QString& message) override { errors << errorBoxText(message); }
    void ShowFindError(const QString& text) override { findErrors << text; }
    QString AskSaveFileName(const QString& lastName) override
    {
        lastNamesOffered << lastName;
        return saveNamesToGive.isEmpty() ? QString() : saveNamesToGive.takeFirst();
    }
    QString AskOpenFileName(const QString&) override
    {
        return openNamesToGive.isEmpty() ? QString() : openNamesToGive.takeFirst();
    }
    QString AskOpenCaptureName(const QString& folder) override
    {
        openFoldersOffered << folder;
        return openNamesToGive.isEmpty() ? QString() : openNamesToGive.takeFirst();
    }
    QString AskExportPcapngName(const QString&) override
    {
        return exportNamesToGive.isEmpty() ? QString() : exportNamesToGive.takeFirst();
    }
    void ShowNotice(const QString& text) override { notices << text; }
    QString AskFolder(const QString&) override
    {
        return foldersToGive.isEmpty() ? QString() : foldersToGive.takeFirst();
    }
    QString AskText(const QString&, const QString& label) override
    {
        textLabels << label;
        return textsToGive.isEmpty() ? QString() : textsToGive.takeFirst();
    }
};

class WindowFixture
{
public:
    // Starts in a fresh temporary folder as current directory, unless one is
    // given; the program's own folder is that folder too, unless one is given.
    explicit WindowFixture(const QString& folder = QString(),
                           const QString& programFolder = QString());
    ~WindowFixture();

    TForm1& form() { return *window; }
    RecordedDialogs& dialogs() { return *recorder; }
    QString folder() const { return workFolder; }
    // Closes the window and destroys it with no turn of the event loop in
    // between, as the program ends; form() is gone then.
    void endProgram();

    // The bytes of a pane.
    static QByteArray text(TBPMemo* pane);

private:
    std::unique_ptr<QTemporaryDir> temporary;
    QString workFolder;
    QString previousFolder;
    RecordedDialogs* recorder;
    std::unique_ptr<TForm1> window;
};

// Connects the client page over TCP to a server on 127.0.0.1 (made to listen
// on a free port unless it already does), as a user does (address, port,
// Connect), and returns the server's side of the link once the page shows
// "Disconnect"; nullptr if it never does.
QTcpSocket* ConnectClientPage(TForm1& w, QTcpServer& server);
// The server page listening on 127.0.0.1:port, protocol 0 TCP, 1 UDP, 2 TLS,
// as the user starts it.
void listenServer(TForm1& w, int protocol, quint16 port);
// The same over UDP.
void listenUdp(TForm1& w, quint16 port);
// A right click on the Server Connections list, then a click on the entry
// of its menu (an action's objectName), as a user picks it.
void pickFromConnectionMenu(TForm1& w, const char* entry);
// Reads a peer's socket, running the event loop, until count bytes came or 5 s went by.
QByteArray ReadExactly(QTcpSocket* link, int count);

// A click on a part of the pane's vertical scroll bar (the page above or
// below the slider, an arrow), as a user's.
void ClickPaneScrollBar(TBPMemo* pane, QStyle::SubControl part);
// Whether every selected cell of the pane, as drawn now, shows the selection
// colour. The cells' places come from the pane's accessible text.
bool SelectionPainted(TBPMemo* pane);

// The pane's tip at a cell of its text (times not shown), as resting the
// mouse there brings it up: the words its label shows.
QString tipAt(TBPMemo* pane, qint64 line, qint64 column);
// The same over the gutter's mark of a line's link events (the view at its top).
QString markTipAt(TBPMemo* pane, qint64 line);
// The colour drawn at the middle of the line's place in the mark column, as
// the pane shows it now.
QColor markColorAt(TBPMemo* pane, qint64 line);
