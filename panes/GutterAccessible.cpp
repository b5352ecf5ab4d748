#include "panes/GutterAccessible.h"

#include "panes/BPMemo.h"

#include <QPointer>
#include <algorithm>

namespace {

class MarkAccessible : public QAccessibleInterface
{
public:
    MarkAccessible(QWidget* gutter, qint64 line) : gutter(gutter), line(line) {}

    bool isValid() const override { return gutter; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return gutter ? gutter->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return gutter ? QAccessible::queryAccessibleInterface(gutter) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !gutter) return {};
        return memo()->LineEvents(line).replace(QLatin1Char('\n'), QStringLiteral("; "));
    }
    QRect rect() const override
    {
        if (!gutter) return {};
        const TBPMemo* pane = memo();
        const QRect column = pane->MarkColumn();
        const int row = int(line - pane->FirstVisibleLine()) * pane->FontHeight();
        const QRect mark(column.left(), column.top() + row, column.width(), pane->FontHeight());
        return QRect(pane->mapToGlobal(mark.topLeft()), mark.size());
    }

private:
    TBPMemo* memo() const { return static_cast<TBPMemo*>(gutter->parentWidget()); }

    QPointer<QWidget> gutter;
    qint64 line;
};

} // namespace

GutterAccessible::GutterAccessible(QWidget* gutter) : QAccessibleWidget(gutter, QAccessible::Pane)
{}

GutterAccessible::~GutterAccessible()
{
    for (const auto& [line, id] : marks)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* GutterAccessible::create(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == QLatin1String("GutterBox") &&
        qobject_cast<TBPMemo*>(widget->parentWidget()))
        return new GutterAccessible(widget);
    return nullptr;
}

TBPMemo* GutterAccessible::memo() const
{
    return static_cast<TBPMemo*>(widget()->parentWidget());
}

int GutterAccessible::childCount() const
{
    return int(memo()->MarkedLines().size());
}

QAccessibleInterface* GutterAccessible::child(int index) const
{
    const std::vector<qint64> lines = memo()->MarkedLines();
    // Marks that left the view are given back.
    for (auto it = marks.begin(); it != marks.end();) {
        if (std::find(lines.begin(), lines.end(), it->first) == lines.end()) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = marks.erase(it);
        } else {
            ++it;
        }
    }
    if (index < 0 || index >= int(lines.size())) return nullptr;
    const qint64 line = lines[size_t(index)];
    auto found = marks.find(line);
    if (found == marks.end())
        found = marks
                    .emplace(line, QAccessible::registerAccessibleInterface(
                                       new MarkAccessible(widget(), line)))
                    .first;
    return QAccessible::accessibleInterface(found->second);
}

int GutterAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child) return i;
    return -1;
}

QAccessibleInterface* GutterAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* mark = child(i); mark->rect().contains(x, y)) return mark;
    return nullptr;
}
