// The send box as a widget under the offscreen platform: keys, the real
// clipboard, the context menu, input methods, the mouse, painting and
// accessibility.
#include "widgets/SendBox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

// The tests drive a real SendBox in a shown window and compare what it holds, shows and reports
// with expected values. BoxFixture builds window and box afresh for each test or data row, start()
// sets the text and caret or selection, and synthetic key, mouse, input method or menu events then
// act on the box. Key and clipboard cases are tables whose event scripts come from steps().
// Picture tests grab the widget and count pixels by colour, which relies on the palette the
// fixture sets. The clipboard outlives a fixture, so tests that paste fill it first.
class TestSendBox : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void keysTheBoxDoesNotUseGoToTheWindow_data();
    void keysTheBoxDoesNotUseGoToTheWindow();
    void clipboard_data();
    void clipboard();
    void contextMenu();
    void maxLength();
    void textChangedOnEditsOnly();
    void inputMethodPreeditAndCommit();
    void mousePlacesAndSelects();
    void fullBoxScrollsToTheCaret();
    void paintsTextAndSelection();
    void caretBlinks();
    void accessibleEditableText();
};

namespace {

// A window that records the key presses reaching it, and the filter on the
// box seeing them first, as the main window's does.
bool isModifierKey(int key)
{
    // QTest presses the modifier keys themselves before the key they modify, so Alt+Enter also
    // sends a Key_Alt press. Those presses are left out of the record, or that row would have
    // extra entries.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta;
}

// A key the box ignores travels on to its parent, which is this window. The handler does not call
// the base class, so the key ends here.
struct KeyWindow : QWidget
{
    // KeyFilter writes to this same list, so the order of the entries tells who saw a key first.
    QStringList seen;
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isModifierKey(event->key())) seen << QStringLiteral("window %1").arg(event->key());
    }
};

struct KeyFilter : QObject
{
    // Borrowed from the window, which must outlive the filter. The test declares its fixture
    // before the filter, so the filter goes first.
    QStringList* seen;
    explicit KeyFilter(QStringList* seen) : seen(seen) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast is valid only for key events, so the type is tested first. Zero stands for any
        // other event and is not recorded.
        const int key =
            event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
        if (key && !isModifierKey(key)) *seen << QStringLiteral("filter %1").arg(key);
        // False lets the event go on to the box; true would swallow it and the window entry would
        // not appear.
        return false;
    }
};

// A shown, active window with a focused box inside it. Going out of scope destroys both, so no
// text, selection or undo history passes from one test to the next.
struct BoxFixture
{
    KeyWindow window;
    // Owned by the window as its child, so it is not deleted here.
    SendBox* box;

    BoxFixture()
    {
        window.resize(560, 60);
        box = new SendBox(&window);
        box->setGeometry(2, 20, 525, 21);
        // Room for 1,048,576 characters, well above the 196,526 that the longest text here
        // reaches. The maxLength test lowers it for itself.
        box->setMaxLength(1 << 20);
        // Fixed colours keep the pixel tests independent of the platform's theme: isInk looks for
        // the black text, isSelectionBlue for the highlight, and the white selected text matches
        // neither.
        QPalette colours = box->palette();
        colours.setColor(QPalette::Base, Qt::white);
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Highlight, Qt::blue);
        colours.setColor(QPalette::HighlightedText, Qt::white);
        box->setPalette(colours);
        window.show();
        QApplication::setActiveWindow(&window);
        // A widget has the keyboard focus only while its window is active, so activation is
        // awaited before setFocus. A timeout only warns, and the test goes on.
        if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
        box->setFocus();
    }

    // Text and selection: a selection when length > 0, else a cursor at start.
    void start(const QString& text, int start, int length)
    {
        // The text goes in first, because the positions below refer to it. The second argument of
        // setSelection is a length: 3 and 2 on "41 42 43" select "42".
        box->setText(text);
        if (length > 0)
            box->setSelection(start, length);
        else
            box->setCursorPosition(start);
    }

    int lineY() const { return box->cursorRect().center().y(); }
    // Where a prefix of the text ends, measured with the font as a whole
    // string, from the left edge of the first character.
    int xAfter(const QString& prefix) const
    {
        // Only the first character's place is asked of the box, and the rest comes from the font,
        // so a box that misplaces later characters cannot agree with itself. Where the text is
        // scrolled, the result moves with it.
        return box->characterRect(0).left() + box->fontMetrics().horizontalAdvance(prefix);
    }
};

// One step of a key script: text typed, or a key with its modifiers.
struct Step
{
    // Empty means that the step is a key, so a step that types must have at least one character.
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    // Neither constructor is explicit, so one braced list can mix strings, bare keys and {key,
    // modifiers} pairs.
    Step(const char* typed) : text(QString::fromUtf8(typed)) {}
    Step(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : key(key), modifiers(modifiers)
    {}
};

// Typed text becomes one key click for each character, so " 42" reaches the box as three
// keystrokes. That is what lets the undo rows check that typing is merged.
QTestEventList steps(std::initializer_list<Step> script)
{
    QTestEventList events;
    for (const Step& step : script) {
        if (step.text.isEmpty())
            events.addKeyClick(step.key, step.modifiers);
        else
            events.addKeyClicks(step.text);
    }
    return events;
}

// These have the flags type and not the enum type, because a value streamed into a test row must
// have exactly the type its column was declared with.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier, Shift = Qt::ShiftModifier,
                                Ctrl = Qt::ControlModifier;

// Pixels that match a colour, within a region of the box.
int pixelsOf(const QImage& image, const QRect& region, const std::function<bool(QRgb)>& match)
{
    // Both edges are inclusive, as QRect's bottom() and right() are. The region must lie inside
    // the image, and widget coordinates match image pixels only at a device pixel ratio of 1.
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            count += match(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool isInk(QRgb pixel)
{
    // The blue test keeps the highlight from counting as ink: pure blue has a grey value of 255 *
    // 5 / 32 = 39, which is dark enough to pass the first test alone.
    return qGray(pixel) < 128 && qBlue(pixel) < 128;
}

bool isSelectionBlue(QRgb pixel)
{
    // White fails on red and green, and black fails on blue, so neither the base nor the glyphs
    // count. The margins allow for blended edge pixels.
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

} // namespace

void TestSendBox::keys_data()
{
    // Text, start and length go to BoxFixture::start, and the last three columns are the state
    // after the events. An empty "selected" means that no selection may remain.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");
    const QString hex = QStringLiteral("41 42 43");

    QTest::newRow("types at the caret") << "4142" << 2 << 0 << steps({" 7"}) << "41 742" << 4 << "";
    QTest::newRow("typing replaces the selection")
        << hex << 3 << 2 << steps({"ff"}) << "41 ff 43" << 5 << "";
    // Backspace takes "c" and leaves the caret at 2, in front of "d", which Delete then takes.
    QTest::newRow("Backspace and Delete")
        << "abcdef" << 3 << 0 << steps({Qt::Key_Backspace, Qt::Key_Delete}) << "abef" << 2 << "";
    QTest::newRow("Ctrl+Backspace removes the word before")
        << hex << 8 << 0 << steps({{Qt::Key_Backspace, Ctrl}}) << "41 42 " << 6 << "";
    // The space goes with the word, since the next word starts at 3: characters 0 to 3 are removed
    // and "42 43" stays.
    QTest::newRow("Ctrl+Delete removes up to the next word")
        << hex << 0 << 0 << steps({{Qt::Key_Delete, Ctrl}}) << "42 43" << 0 << "";
    QTest::newRow("Left and Right")
        << "abcd" << 2 << 0 << steps({Qt::Key_Left, Qt::Key_Left, Qt::Key_Right}) << "abcd" << 1
        << "";
    // The letters mark where each key put the caret: "abxcd" after x, "yabxcd" after Home and y,
    // then z at the end, at position 7.
    QTest::newRow("Home and End") << "abcd" << 2 << 0
                                  << steps({"x", Qt::Key_Home, "y", Qt::Key_End, "z"}) << "yabxcdz"
                                  << 7 << "";
    // Word starts are at 0, 3 and 6, so the caret goes from 8 to 6, to 3, and back to 6.
    QTest::newRow("Ctrl+Left and Ctrl+Right move by word")
        << hex << 8 << 0
        << steps({{Qt::Key_Left, Ctrl}, {Qt::Key_Left, Ctrl}, {Qt::Key_Right, Ctrl}}) << hex << 6
        << "";
    QTest::newRow("Shift+Right selects")
        << hex << 3 << 0 << steps({{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}}) << hex << 5
        << "42";
    QTest::newRow("Shift+Ctrl+Left selects words")
        << hex << 8 << 0 << steps({{Qt::Key_Left, Shift | Ctrl}, {Qt::Key_Left, Shift | Ctrl}})
        << hex << 3 << "42 43";
    // The anchor stays at 3 throughout. End selects 3 to 8, then Home moves only the caret, which
    // leaves 0 to 3 selected.
    QTest::newRow("Shift+End then Shift+Home turns around the anchor")
        << hex << 3 << 0 << steps({{Qt::Key_End, Shift}, {Qt::Key_Home, Shift}}) << hex << 0
        << "41 ";
    // The key is used up by dropping the selection: the caret goes from 5 to the start at 3, not
    // one character left to 4.
    QTest::newRow("Left collapses a selection to its start")
        << hex << 3 << 2 << steps({Qt::Key_Left}) << hex << 3 << "";
    QTest::newRow("Ctrl+A then typing replaces everything")
        << hex << 0 << 0 << steps({{Qt::Key_A, Ctrl}, "x"}) << "x" << 1 << "";
    // The three keystrokes make a single step, so one Ctrl+Z takes back all of " 42".
    QTest::newRow("Ctrl+Z undoes the typing as one step")
        << "41" << 2 << 0 << steps({" 42", {Qt::Key_Z, Ctrl}}) << "41" << 2 << "";
    QTest::newRow("Ctrl+Y redoes")
        << "41" << 2 << 0 << steps({" 42", {Qt::Key_Z, Ctrl}, {Qt::Key_Y, Ctrl}}) << "41 42" << 5
        << "";
    QTest::newRow("Ctrl+Shift+Z redoes")
        << "41" << 2 << 0 << steps({" 42", {Qt::Key_Z, Ctrl}, {Qt::Key_Z, Ctrl | Shift}}) << "41 42"
        << 5 << "";
    // Deleting "42" and typing "ff" undo together, and the selection returns with its caret at the
    // end, at 5.
    QTest::newRow("undo brings back the replaced selection")
        << hex << 3 << 2 << steps({"ff", {Qt::Key_Z, Ctrl}}) << hex << 5 << "42";
    QTest::newRow("Up and Down leave the box alone")
        << "abc" << 1 << 0 << steps({Qt::Key_Up, Qt::Key_Down}) << "abc" << 1 << "";
}

void TestSendBox::keys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QTestEventList, events);
    BoxFixture f;
    f.start(text, start, length);
    // The row's state is in place by now, and each event is delivered to the box itself. QTEST
    // then compares with the column of the given name.
    events.simulate(f.box);
    QTEST(f.box->text(), "result");
    QTEST(f.box->cursorPosition(), "cursor");
    QTEST(f.box->selectedText(), "selected");
    // The two ways of asking about a selection must agree in each row.
    QCOMPARE(f.box->hasSelectedText(), !f.box->selectedText().isEmpty());
}

void TestSendBox::keysTheBoxDoesNotUseGoToTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The column holds int, so each key is cast; an enum value would not match the column's type.
    QTest::newRow("Enter") << int(Qt::Key_Return) << None;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Up") << int(Qt::Key_Up) << None;
    QTest::newRow("Down") << int(Qt::Key_Down) << None;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << None;
}

void TestSendBox::keysTheBoxDoesNotUseGoToTheWindow()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    BoxFixture f;
    // The filter is installed on the box alone, so a key passed up to the window is not recorded
    // by the filter a second time.
    KeyFilter filter(&f.window.seen);
    f.box->installEventFilter(&filter);
    // The caret stands inside the text, so a key that inserted, deleted or moved anything would
    // show in the checks below.
    f.start(QStringLiteral("41 42"), 2, 0);
    QTest::keyClick(f.box, Qt::Key(key), modifiers);
    // The whole list is compared, so a key that is swallowed, delivered twice or seen by the
    // window first fails.
    QCOMPARE(f.window.seen, (QStringList{QStringLiteral("filter %1").arg(key),
                                         QStringLiteral("window %1").arg(key)}));
    QCOMPARE(f.box->text(), QStringLiteral("41 42"));
    QCOMPARE(f.box->cursorPosition(), 2);
}

void TestSendBox::clipboard_data()
{
    // "held" is on the clipboard before the events. Copy and cut rows start from "-", so an
    // unchanged clipboard cannot pass for a copied "42".
    QTest::addColumn<QString>("held");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::newRow("Ctrl+C copies") << "-" << steps({{Qt::Key_C, Ctrl}}) << "41 42 43"
                                   << "42";
    QTest::newRow("Ctrl+Insert copies") << "-" << steps({{Qt::Key_Insert, Ctrl}}) << "41 42 43"
                                        << "42";
    // Only the selected "42" goes, so the spaces from both sides of it are left next to each
    // other.
    QTest::newRow("Ctrl+X cuts") << "-" << steps({{Qt::Key_X, Ctrl}}) << "41  43"
                                 << "42";
    QTest::newRow("Shift+Delete cuts") << "-" << steps({{Qt::Key_Delete, Shift}}) << "41  43"
                                       << "42";
    QTest::newRow("Ctrl+V pastes over the selection")
        << "0a 0b" << steps({{Qt::Key_V, Ctrl}}) << "41 0a 0b 43"
        << "0a 0b";
    QTest::newRow("Shift+Insert pastes")
        << "0a 0b" << steps({{Qt::Key_Insert, Shift}}) << "41 0a 0b 43"
        << "0a 0b";
    // Undo restores the text but does not touch the clipboard.
    QTest::newRow("a paste undoes as one step")
        << "0a 0b" << steps({{Qt::Key_V, Ctrl}, {Qt::Key_Z, Ctrl}}) << "41 42 43"
        << "0a 0b";
}

void TestSendBox::clipboard()
{
    QFETCH(QString, held);
    QFETCH(QTestEventList, events);
    BoxFixture f;
    // Set for each row, since the clipboard keeps what the row before left in it.
    QApplication::clipboard()->setText(held);
    f.start(QStringLiteral("41 42 43"), 3, 2);
    events.simulate(f.box);
    QTEST(f.box->text(), "result");
    QTEST(QApplication::clipboard()->text(), "clipboardAfter");
}

void TestSendBox::contextMenu()
{
    BoxFixture f;
    QApplication::clipboard()->setText(QStringLiteral("ff"));
    f.start(QStringLiteral("41 42 43"), 3, 2);
    // The caller owns the menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(f.box->createStandardContextMenu());
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // An action's text may carry a shortcut after a tab and an ampersand before its mnemonic
        // letter. Both are stripped, so "Cu&t\tCtrl+X" would read "Cut".
        items << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) +
                     (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    // Undo is off although the box has text, because setText leaves nothing to undo. Select All is
    // on because only part of the text is selected.
    QCOMPARE(items, (QStringList{"Undo (off)", "Redo (off)", "Cut", "Copy", "Paste", "Delete",
                                 "Select All"}));

    // Builds a new menu for each command, so its enabled items fit the box as it is now;
    // triggering a disabled QAction does nothing. The name must be the object name of an action in
    // the menu, since the result of findChild is used unchecked.
    const auto trigger = [&](const char* name) {
        menu.reset(f.box->createStandardContextMenu());
        menu->findChild<QAction*>(QLatin1String(name))->trigger();
    };
    trigger("edit-delete");
    QCOMPARE(f.box->text(), QStringLiteral("41  43"));
    // Deleting left the caret at 3, between the two spaces, so "ff" lands where "42" was.
    trigger("edit-paste");
    QCOMPARE(f.box->text(), QStringLiteral("41 ff 43"));
    trigger("edit-undo");
    QCOMPARE(f.box->text(), QStringLiteral("41  43"));
    trigger("select-all");
    QCOMPARE(f.box->selectedText(), QStringLiteral("41  43"));
    menu.reset(f.box->createStandardContextMenu());
    // With everything selected already, there is nothing more for Select All to do.
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("select-all"))->isEnabled());
    trigger("edit-cut");
    QCOMPARE(f.box->text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("41  43"));

    // With nothing to act on, the items say so.
    menu.reset(f.box->createStandardContextMenu());
    // The cut emptied the box, so nothing can be selected. Redo is off because the cut was a new
    // edit after the undo, which drops the undone paste.
    for (const char* name : {"edit-cut", "edit-copy", "edit-delete", "select-all", "edit-redo"})
        QVERIFY2(!menu->findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("edit-undo"))->isEnabled());
}

void TestSendBox::maxLength()
{
    BoxFixture f;
    f.box->setMaxLength(6);
    QCOMPARE(f.box->maxLength(), 6);
    // Eight characters against a limit of six: the end is cut off, and the space at position 5
    // still fits.
    f.box->setText(QStringLiteral("41 42 43"));
    QCOMPARE(f.box->text(), QStringLiteral("41 42 "));
    QTest::keyClicks(f.box, QStringLiteral("x"));
    QCOMPARE(f.box->text(), QStringLiteral("41 42 "));
    // A paste over a selection takes what fits.
    QApplication::clipboard()->setText(QStringLiteral("abcdef"));
    // Replacing three of the six characters leaves room for three, so "abc" goes in and "def" is
    // dropped.
    f.box->setSelection(0, 3);
    QTest::keyClick(f.box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.box->text(), QStringLiteral("abc42 "));
    QCOMPARE(f.box->cursorPosition(), 3);
    // A lower limit applies at once to the text already there.
    f.box->setMaxLength(2);
    QCOMPARE(f.box->text(), QStringLiteral("ab"));
}

void TestSendBox::textChangedOnEditsOnly()
{
    BoxFixture f;
    QSignalSpy changed(f.box, &SendBox::textChanged);
    QTest::keyClicks(f.box, QStringLiteral("ab"));
    // Moving the caret and selecting must not emit. They also leave "a" selected, which the next
    // call has to undo.
    QTest::keyClick(f.box, Qt::Key_Left);
    QTest::keyClick(f.box, Qt::Key_Left, Qt::ShiftModifier);
    // The text is the same, so there is no signal, yet the caret goes to the end with no
    // selection: Backspace then gives "a". Had the selection stayed, it would give "b".
    f.box->setText(QStringLiteral("ab"));
    QTest::keyClick(f.box, Qt::Key_Backspace);
    f.box->clear();
    // The box is empty already, so the second clear adds nothing to the list.
    f.box->clear();
    QStringList texts;
    for (const QList<QVariant>& signal : changed)
        texts << signal.at(0).toString();
    QCOMPARE(texts, (QStringList{"a", "ab", "a", ""}));
}

void TestSendBox::inputMethodPreeditAndCommit()
{
    BoxFixture f;
    f.start(QStringLiteral("41 43"), 3, 0);
    // Three pixels off each side keep the frame out of the ink count.
    const QRect area = f.box->rect().adjusted(3, 3, -3, -3);
    const int inkBefore = pixelsOf(f.box->grab().toImage(), area, isInk);

    // A composition in progress shows at the caret but is not text yet.
    QInputMethodEvent preedit(QStringLiteral("42"),
                              {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
    // sendEvent delivers before it returns, so the result can be checked on the next line without
    // waiting.
    QApplication::sendEvent(f.box, &preedit);
    QCOMPARE(f.box->text(), QStringLiteral("41 43"));
    QVERIFY(pixelsOf(f.box->grab().toImage(), area, isInk) > inkBefore);

    // This event has no preedit text, so it ends the composition as well as inserting "42 " at 3,
    // which puts the caret at 6.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("42 "));
    QApplication::sendEvent(f.box, &commit);
    QCOMPARE(f.box->text(), QStringLiteral("41 42 43"));
    QCOMPARE(f.box->cursorPosition(), 6);

    // A commit that replaces text before the caret, as compose and
    // completion methods send.
    QInputMethodEvent replace;
    // The start counts from the caret: 6 - 3 = 3, and two characters from there are "42". The
    // caret ends after the new text, at 5, not back at 6.
    replace.setCommitString(QStringLiteral("ff"), -3, 2);
    QApplication::sendEvent(f.box, &replace);
    QCOMPARE(f.box->text(), QStringLiteral("41 ff 43"));
    QCOMPARE(f.box->cursorPosition(), 5);

    QCOMPARE(f.box->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    QCOMPARE(f.box->inputMethodQuery(Qt::ImSurroundingText).toString(), f.box->text());
    QVERIFY(f.box->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect caret = f.box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // One pixel of slack for rounding between the measured text and the caret's rectangle.
    QVERIFY(std::abs(caret.left() - f.xAfter(QStringLiteral("41 ff"))) <= 1);
    // Undo takes back the replacement, then the commit.
    QTest::keyClick(f.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.box->text(), QStringLiteral("41 42 43"));
    QTest::keyClick(f.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.box->text(), QStringLiteral("41 43"));
}

void TestSendBox::mousePlacesAndSelects()
{
    BoxFixture f;
    f.start(QStringLiteral("0123456789"), 0, 0);
    const int y = f.lineY();
    // A click left of a character's middle goes before it, right of it after.
    const int two = f.xAfter(QStringLiteral("01")), three = f.xAfter(QStringLiteral("012"));
    // The two click points keep a little off the exact middle, where rounding to whole pixels
    // could tip the result either way.
    QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(two + (three - two) / 2 - 1, y));
    QCOMPARE(f.box->cursorPosition(), 2);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(two + (three - two) / 2 + 2, y));
    QCOMPARE(f.box->cursorPosition(), 3);

    // The press sets the anchor at 2. The first move stops at 4 and the second goes on to 6, so
    // the drag must keep extending from the same anchor.
    QTest::mousePress(f.box, Qt::LeftButton, {}, QPoint(two, y));
    QTest::mouseMove(f.box, QPoint(f.xAfter(QStringLiteral("0123")), y));
    QTest::mouseMove(f.box, QPoint(f.xAfter(QStringLiteral("012345")), y));
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, QPoint(f.xAfter(QStringLiteral("012345")), y));
    QCOMPARE(f.box->selectedText(), QStringLiteral("2345"));
    QCOMPARE(f.box->cursorPosition(), 6);

    // Shift keeps the anchor of the finished drag, so the selection runs from 2 to 8.
    QTest::mouseClick(f.box, Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(f.xAfter(QStringLiteral("01234567")), y));
    QCOMPARE(f.box->selectedText(), QStringLiteral("234567"));

    f.start(QStringLiteral("41 42 43"), 0, 0);
    // One pixel into the "2" of "42", clearly inside the word, so the double click cannot be taken
    // for one on a space.
    QTest::mouseDClick(f.box, Qt::LeftButton, {}, QPoint(f.xAfter(QStringLiteral("41 4")) + 1, y));
    QCOMPARE(f.box->selectedText(), QStringLiteral("42"));
}

void TestSendBox::fullBoxScrollsToTheCaret()
{
    // The largest datagram as spaced hex, as the send boxes must hold it.
    BoxFixture f;
    QString text;
    // Adding 0x100 gives three hex digits, and right(2) then keeps a leading zero: i = 1 gives
    // "107" and so "07", where plain 7 would give one digit.
    for (int i = 0; i < 65507; ++i)
        text += QString::number(0x100 + (i * 7) % 256, 16).right(2) + QLatin1Char(' ');
    // Without the last space the length is 65507 * 3 - 1 = 196520.
    text.chop(1);
    QCOMPARE(text.size(), 196520);
    f.box->setText(text);
    // Typed at the end, where setText leaves the caret, so the box must already be scrolled far to
    // the right.
    QTest::keyClicks(f.box, QStringLiteral(" ab"));
    QCOMPARE(f.box->text().size(), 196523);
    const QRect inside = f.box->rect();
    QVERIFY(inside.contains(f.box->cursorRect()));

    // A click lands on the characters shown there, scrolled as they are.
    const QString tail = f.box->text().right(4);
    const QPoint onTail(
        f.box->cursorRect().left() - f.box->fontMetrics().horizontalAdvance(tail) + 1, f.lineY());
    // The point is one pixel right of the boundary before the last four characters, so the nearest
    // caret position is that boundary.
    QTest::mouseClick(f.box, Qt::LeftButton, {}, onTail);
    QCOMPARE(f.box->cursorPosition(), 196523 - 4);

    QTest::keyClick(f.box, Qt::Key_Home);
    QVERIFY(inside.contains(f.box->cursorRect()));
    QTest::keyClicks(f.box, QStringLiteral("7f "));
    QCOMPARE(f.box->text().left(6), QStringLiteral("7f 00 "));
    // Back at the start the text is no longer scrolled past its first character, and the caret
    // must match the font's measure exactly.
    QCOMPARE(f.box->cursorRect().left(), f.xAfter(QStringLiteral("7f ")));
    QTest::keyClick(f.box, Qt::Key_End);
    QVERIFY(inside.contains(f.box->cursorRect()));
    // The same point serves again: the last four characters have not changed, and End must bring
    // them back to the same place although the text is three longer.
    QTest::mouseClick(f.box, Qt::LeftButton, {}, onTail);
    QCOMPARE(f.box->cursorPosition(), 196526 - 4);
}

void TestSendBox::paintsTextAndSelection()
{
    BoxFixture f;
    f.box->clearFocus(); // no caret in the pictures
    const QRect area = f.box->rect().adjusted(3, 3, -3, -3);
    // An empty box has no ink in this area, so ink counted later comes from the text.
    QCOMPARE(pixelsOf(f.box->grab().toImage(), area, isInk), 0);

    f.start(QStringLiteral("MMMM WWWW"), 0, 0);
    QImage image = f.box->grab().toImage();
    const int textRight = f.xAfter(QStringLiteral("MMMM WWWW"));
    QVERIFY(pixelsOf(image, QRect(area.left(), area.top(), textRight - area.left(), area.height()),
                     isInk) > 40);
    // The two pixels after the text allow for the soft edge of the last glyph; beyond them nothing
    // may be drawn.
    QCOMPARE(pixelsOf(image,
                      QRect(textRight + 2, area.top(), area.right() - textRight - 2, area.height()),
                      isInk),
             0);
    QCOMPARE(pixelsOf(image, area, isSelectionBlue), 0);

    // The selection colour spans exactly the selected characters, with
    // their glyphs drawn in the selected-text colour over it.
    f.box->setSelection(5, 4);
    image = f.box->grab().toImage();
    // The bounds start reversed, so the first blue column sets both, and each later one can only
    // widen them.
    int left = area.right(), right = area.left();
    for (int x = area.left(); x <= area.right(); ++x) {
        if (pixelsOf(image, QRect(x, area.top(), 1, area.height()), isSelectionBlue) > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    QVERIFY(std::abs(left - f.xAfter(QStringLiteral("MMMM "))) <= 1);
    // "right" is the last blue column itself, so one is added to compare it with the edge where
    // the text ends.
    QVERIFY(std::abs(right + 1 - textRight) <= 1);
    const QRect selected(left, area.top(), right - left + 1, area.height());
    QCOMPARE(pixelsOf(image, selected, isInk), 0);
    // Blue has no red in it, so red above 128 can come only from the white glyphs. Without this
    // check, a selection painted over its text would pass.
    QVERIFY(pixelsOf(image, selected, [](QRgb pixel) { return qRed(pixel) > 128; }) > 10);
    QVERIFY(pixelsOf(image, QRect(area.left(), area.top(), left - area.left(), area.height()),
                     isInk) > 20);
}

void TestSendBox::caretBlinks()
{
    // A flash time of zero or less means that the platform keeps the caret steady, and the waits
    // below would time out.
    if (QGuiApplication::styleHints()->cursorFlashTime() <= 0)
        QSKIP("the caret does not blink here");
    BoxFixture f;
    QVERIFY(f.box->hasFocus());
    const QRect caret = f.box->cursorRect();
    // The box is empty here, so all ink within the caret's rectangle is the caret. Each call grabs
    // a new picture, which the QTRY macros need as they evaluate it again and again.
    const auto caretInk = [&] { return pixelsOf(f.box->grab().toImage(), caret, isInk); };
    QVERIFY(caretInk() > 0);
    QTRY_COMPARE(caretInk(), 0);
    QTRY_VERIFY(caretInk() > 0);
    // Typing shows it at once, at its new place.
    QTRY_COMPARE(caretInk(), 0);
    // The wait above ended with the caret hidden. The check after this line does not wait, so
    // typing must itself start a new visible phase.
    QTest::keyClicks(f.box, QStringLiteral("4"));
    QVERIFY(pixelsOf(f.box->grab().toImage(), f.box->cursorRect(), isInk) > 0);
}

void TestSendBox::accessibleEditableText()
{
    BoxFixture f;
    f.box->setAccessibleName(QStringLiteral("Send"));
    f.start(QStringLiteral("41 42 43"), 3, 2);
    // Qt keeps the interface in its own cache, so it is not deleted here.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(f.box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Send"));
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("41 42 43"));
    QVERIFY(face->state().editable);

    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 8);
    // The end offset is exclusive: 6 to 8 is the last pair. The selection below is reported the
    // same way, as 3 and 5, not as a start and a length.
    QCOMPARE(text->text(6, 8), QStringLiteral("43"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(3, 5));
    text->setSelection(0, 0, 2);
    QCOMPARE(f.box->selectedText(), QStringLiteral("41"));
    // The interface takes screen coordinates, hence mapToGlobal. The point is just inside the
    // character at offset 4.
    QCOMPARE(text->offsetAtPoint(
                 f.box->mapToGlobal(QPoint(f.xAfter(QStringLiteral("41 4")) + 1, f.lineY()))),
             4);

    QAccessibleEditableTextInterface* editable = face->editableTextInterface();
    QVERIFY(editable);
    QSignalSpy changed(f.box, &SendBox::textChanged);
    // The offsets of each call refer to the text left by the one before: "ff 42 43", then "ff 42
    // 43 44", then " 42" is removed from 2 to 5.
    editable->replaceText(0, 2, QStringLiteral("ff"));
    editable->insertText(8, QStringLiteral(" 44"));
    editable->deleteText(2, 5);
    QCOMPARE(f.box->text(), QStringLiteral("ff 43 44"));
    // One signal for each call; a replacement must not report its removal and its insertion
    // separately.
    QCOMPARE(changed.size(), 3);
}

QTEST_MAIN(TestSendBox)
#include "tst_sendbox.moc"
