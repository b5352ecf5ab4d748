#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : TitleInFrameGroupBox(title, parent), group(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(objectName() + items[i]);
        group->addButton(button, i);
        buttons << button;
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int RadioGroup::ItemIndex() const
{
    return group->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    if (index == ItemIndex()) return;
    if (index < 0 || index >= buttons.size()) {
        // An exclusive group cannot uncheck its last button directly.
        group->setExclusive(false);
        for (auto* button : buttons)
            button->setChecked(false);
        group->setExclusive(true);
    } else {
        buttons[index]->setChecked(true);
    }
    emit Click();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    TitleInFrameGroupBox::resizeEvent(event);
    // Columns side by side below the title, like the platform's radio group;
    // the frame's lines are two pixels wide.
    const int title = fontMetrics().height();
    const QRect area(2, title, width() - 4, qMax(0, height() - title - 2));
    const int columns = qMax(1, int(buttons.size()));
    const int columnWidth = (area.width() - 8) / columns;
    for (int i = 0; i < buttons.size(); ++i) {
        // Never taller than the space inside the frame: a taller button would
        // be drawn over the frame's bottom line.
        const int height = qMin(buttons[i]->sizeHint().height(), area.height());
        buttons[i]->setGeometry(area.left() + 4 + i * columnWidth,
                                area.top() + (area.height() - height) / 2, columnWidth, height);
    }
}
