// What assistive tools see of a log pane's gutter: a pane whose children
// are the marks of the link's events in view, each named by its events
// ("12:00:01.234 connected 127.0.0.1:40000 -> 127.0.0.1:5000; ...") and
// placed where it is drawn. Marks come and go as the pane scrolls; each is
// made when asked for and given back when it leaves the view.
#pragma once

#include <QAccessibleWidget>
#include <map>

class TBPMemo;

class GutterAccessible : public QAccessibleWidget
{
public:
    explicit GutterAccessible(QWidget* gutter);
    ~GutterAccessible() override;

    // For QAccessible::installFactory: the gutter of a TBPMemo.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    TBPMemo* memo() const;

private:
    // The marks made so far, by their line; those out of view are given back.
    mutable std::map<qint64, QAccessible::Id> marks;
};
