// A page's "Automation" window: a window of its own beside the main one,
// so the page's layout stays as it is. Its "Replies" tab holds the page's
// framing and reply rules (on, match, reply, delay in ms, hits); an edit
// takes effect at once and is handed on to be kept.
#pragma once

#include "automation/Framing.h"
#include "automation/ReplyRules.h"

#include <QWidget>
#include <functional>

class PageReplies;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

class AutomationWindow : public QWidget
{
    Q_OBJECT
public:
    enum Column { On, MatchColumn, ReplyColumn, Delay, Hits, ColumnCount };

    // Named for the side ("Cli", "Srv"): FormCliAutomation, GridCliReplies, ...
    AutomationWindow(PageReplies& replies, const QString& side, QWidget* parent);

    // Shows and applies a page's kept framing and rules.
    void load(const QString& framing, const std::vector<ReplyRule>& rules, bool stopAtFirst);
    // The rules as the table has them, texts only.
    std::vector<ReplyRule> tableRules() const;
    QString framingText() const;
    bool stopAtFirst() const;

    // An edit took effect: the framing, rules and choice are to be kept.
    std::function<void()> changed;

    QTabWidget* tabs;
    QLineEdit* framing;
    QTableWidget* table;
    QCheckBox* stop;
    QPushButton* addButton;
    QPushButton* removeButton;
    QLabel* status;

private:
    void addRow(const ReplyRule& rule);
    void applyFraming();
    void applyRules();
    void showHits(int rule);
    void showStatus();

    PageReplies& replies;
    QString framingError;
    bool filling = false;
};
