/*
 * Lets the user edit a page's framing and reply rules and hands each edit to the page's
 * PageReplies. The table is the source of the rules: applyRules reads all its rows through
 * tableRules, sets them and marks the rows whose rule has an error. applyFraming does the same for
 * the framing line, but only with text that parses. Both refresh the status label and call changed
 * when there is something to keep. filling is true while the code itself writes cells, so that
 * those writes are not taken for the user's edits.
 */
#include "app/AutomationWindow.h"

#include "app/PageReplies.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so it can be created, named and stored in a field in one
// expression.
template <typename T> T* named(T* widget, const QString& name, const QString& accessible)
{
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
    return widget;
}

QTableWidgetItem* textItem(const QString& text)
{
    return new QTableWidgetItem(text);
}

} // namespace

// Qt::Window makes this a top-level window although it has a parent; the parent still owns it and
// deletes it.
AutomationWindow::AutomationWindow(PageReplies& replies, const QString& side, QWidget* parent)
    : QWidget(parent, Qt::Window), replies(replies)
{
    const auto name = [&side](const char* kind, const char* role) {
        return QLatin1String(kind) + side + QLatin1String(role);
    };
    setObjectName(name("Form", "Automation"));
    setWindowTitle(QStringLiteral("Automation"));
    resize(720, 360);

    auto* layout = new QVBoxLayout(this);
    tabs = named(new QTabWidget(this), name("Page", "Automation"), QStringLiteral("Automation"));
    layout->addWidget(tabs);

    // Needs no parent, as addTab takes the page over.
    auto* page = new QWidget;
    page->setObjectName(name("Tab", "Replies"));
    tabs->addTab(page, QStringLiteral("Replies"));
    auto* column = new QVBoxLayout(page);

    auto* framingRow = new QHBoxLayout;
    auto* framingLabel = new QLabel(QStringLiteral("Framing:"), page);
    framing = named(new QLineEdit(QStringLiteral("raw"), page), name("Edit", "Framing"),
                    QStringLiteral("Framing"));
    framing->setToolTip(QStringLiteral(
        "How what comes is cut into messages: raw, line, lf, delimiter:HEX, fixed:N,\n"
        "length:1|2be|2le|4be|4le[+OFFSET] or idle:MS"));
    framingLabel->setBuddy(framing);
    framingRow->addWidget(framingLabel);
    framingRow->addWidget(framing, 1);
    column->addLayout(framingRow);

    table = named(new QTableWidget(0, ColumnCount, page), name("Grid", "Replies"),
                  QStringLiteral("Reply rules"));
    table->setHorizontalHeaderLabels({QStringLiteral("On"), QStringLiteral("Match"),
                                      QStringLiteral("Reply"), QStringLiteral("Delay ms"),
                                      QStringLiteral("Hits")});
    table->horizontalHeader()->setSectionResizeMode(MatchColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(ReplyColumn, QHeaderView::Stretch);
    table->verticalHeader()->setVisible(true);
    column->addWidget(table, 1);

    stop = named(new QCheckBox(QStringLiteral("Stop at the first rule that fires"), page),
                 name("ChBox", "ReplyStop"), QStringLiteral("Stop at the first rule that fires"));
    // Set before toggled is connected, so this does not run applyRules.
    stop->setChecked(true);
    column->addWidget(stop);

    auto* buttons = new QHBoxLayout;
    addButton = named(new QPushButton(QStringLiteral("Add"), page), name("Button", "ReplyAdd"),
                      QStringLiteral("Add a rule"));
    removeButton = named(new QPushButton(QStringLiteral("Remove"), page),
                         name("Button", "ReplyRemove"), QStringLiteral("Remove the rule"));
    status = named(new QLabel(page), name("Label", "AutomationStatus"), QStringLiteral("Status"));
    status->setWordWrap(true);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(status, 1);
    column->addLayout(buttons);

    // Comes on Return or when the line loses focus, so half-typed framings are not parsed. It can
    // also come with nothing changed, which applyFraming allows for.
    connect(framing, &QLineEdit::editingFinished, this, [this] { applyFraming(); });
    // itemChanged also comes when code alters a cell, even its tool tip or colour. Without the
    // filling test, applyRules would set itself off again while marking errors.
    connect(table, &QTableWidget::itemChanged, this, [this] {
        if (!filling) applyRules();
    });
    connect(stop, &QCheckBox::toggled, this, [this] { applyRules(); });
    connect(addButton, &QPushButton::clicked, this, [this] {
        ReplyRule rule;
        rule.matchText = QStringLiteral("exact:");
        // addRow keeps the table quiet, so the rules have to be applied by hand afterwards. The
        // Match cell is opened last, ready for text after "exact:".
        addRow(rule);
        applyRules();
        table->setCurrentCell(table->rowCount() - 1, MatchColumn);
        table->editItem(table->item(table->rowCount() - 1, MatchColumn));
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // The current row is -1 when no cell is current. Removing a row does not emit itemChanged,
        // hence the call to applyRules below.
        const int row = table->currentRow();
        if (row < 0) return;
        table->removeRow(row);
        applyRules();
    });
    // The callback points into this window, so no rule may fire through it once the window is
    // gone.
    replies.fired = [this](int rule) { showHits(rule); };
}

// Puts an item in each of the row's cells. tableRules, applyRules and showHits use table->item()
// without a null test, so a row must not be left with a gap.
void AutomationWindow::addRow(const ReplyRule& rule)
{
    // Restores the former value rather than false: when load calls this in its loop, filling stays
    // true until load is done.
    const QScopedValueRollback quiet(filling, true);
    const int row = table->rowCount();
    table->insertRow(row);
    auto* on = new QTableWidgetItem;
    // Without the editable flag the cell offers its check box but no text editing.
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    on->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, On, on);
    table->setItem(row, MatchColumn, textItem(rule.matchText));
    table->setItem(row, ReplyColumn, textItem(rule.replyText));
    table->setItem(row, Delay, textItem(QString::number(rule.delayMs)));
    auto* hits = textItem(QStringLiteral("0"));
    hits->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    hits->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, Hits, hits);
}

// Fills the widgets quietly, then applies framing and rules once each, instead of once for every
// cell written.
void AutomationWindow::load(const QString& framingText, const std::vector<ReplyRule>& rules,
                            bool stopAtFirst)
{
    {
        const QScopedValueRollback quiet(filling, true);
        table->setRowCount(0);
        for (const ReplyRule& rule : rules)
            addRow(rule);
        // filling guards only the table; the check box's handler runs applyRules regardless, so
        // its signal is blocked here.
        const QSignalBlocker still(stop);
        stop->setChecked(stopAtFirst);
        framing->setText(framingText.isEmpty() ? QStringLiteral("raw") : framingText);
    }
    // The values come from the settings, so changed is set aside while they are applied and put
    // back afterwards; otherwise loading would save them again.
    const std::function<void()> keep = std::exchange(changed, nullptr);
    applyFraming();
    applyRules();
    changed = keep;
}

std::vector<ReplyRule> AutomationWindow::tableRules() const
{
    std::vector<ReplyRule> rules;
    for (int row = 0; row < table->rowCount(); ++row) {
        ReplyRule rule;
        rule.enabled = table->item(row, On)->checkState() == Qt::Checked;
        rule.matchText = table->item(row, MatchColumn)->text();
        rule.replyText = table->item(row, ReplyColumn)->text();
        // Text that is not a whole number gives 0: " 250 " becomes 250, "abc" and "2.5" become 0.
        rule.delayMs = table->item(row, Delay)->text().trimmed().toInt();
        rules.push_back(rule);
    }
    return rules;
}

QString AutomationWindow::framingText() const
{
    return replies.framing().text();
}

bool AutomationWindow::stopAtFirst() const
{
    return stop->isChecked();
}

// A framing that does not parse leaves the one in use, and says why.
void AutomationWindow::applyFraming()
{
    try {
        const Framing parsed = Framing::parse(framing->text());
        framingError.clear();
        // The first test finds a new framing, the second the same framing written differently,
        // whose text is then put in its standard form. When neither holds, as after a mere loss of
        // focus, the framing is not set again and nothing is saved.
        if (parsed.text() != replies.framing().text() || framing->text() != parsed.text()) {
            replies.setFraming(parsed);
            framing->setText(parsed.text());
            if (changed) changed();
        }
    } catch (const FramingError& e) {
        framingError = QString::fromStdString(e.what());
    }
    showStatus();
}

void AutomationWindow::applyRules()
{
    replies.setRules(tableRules(), stop->isChecked());
    const QScopedValueRollback quiet(filling, true);
    const std::vector<ReplyRule>& parsed = replies.rules().rules();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Row and rule share an index, so setRules has to keep one entry per row, in order,
        // including the rules that have errors.
        const QString& error = parsed[size_t(row)].error;
        for (const int column : {MatchColumn, ReplyColumn}) {
            QTableWidgetItem* item = table->item(row, column);
            item->setToolTip(error);
            item->setForeground(error.isEmpty() ? palette().text() : QBrush(Qt::red));
        }
        // Applying sets the whole column to 0, so editing one rule clears the shown hits of them
        // all.
        table->item(row, Hits)->setText(QStringLiteral("0"));
    }
    showStatus();
    // Comes last, because the handler reads the rules and framing back from this window.
    if (changed) changed();
}

void AutomationWindow::showHits(int rule)
{
    // An index past the last row has no cell to write to and is dropped.
    if (rule >= table->rowCount()) return;
    const QScopedValueRollback quiet(filling, true);
    table->item(rule, Hits)->setText(QString::number(replies.rules().rules()[size_t(rule)].hits));
}

void AutomationWindow::showStatus()
{
    // The framing's problem comes first, then the rules', numbered from 1 like the table's row
    // headers: parsed[0] is shown as "Rule 1".
    QStringList problems;
    if (!framingError.isEmpty()) problems << framingError;
    const std::vector<ReplyRule>& parsed = replies.rules().rules();
    for (size_t i = 0; i < parsed.size(); ++i)
        if (!parsed[i].error.isEmpty())
            problems << QStringLiteral("Rule %1: %2").arg(i + 1).arg(parsed[i].error);
    status->setText(problems.join(u'\n'));
    status->setStyleSheet(problems.isEmpty() ? QString() : QStringLiteral("color: #b00020"));
}
