#include "widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QProxyStyle>
#include <QRadioButton>

namespace {

// The buttons' look with a smaller indicator and less space before the
// text, for a group too narrow for the usual one: the labels stay whole.
class CompactChoiceStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 9;
        case PM_RadioButtonLabelSpacing:
            return 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// What the button needs to show its indicator and its whole text.
int neededWidth(const QRadioButton* button)
{
    const QStyle* style = button->style();
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
           button->fontMetrics().horizontalAdvance(button->text());
}

int neededWidth(const QList<QRadioButton*>& buttons)
{
    int total = 0;
    for (const QRadioButton* button : buttons)
        total += neededWidth(button);
    return total;
}

} // namespace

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
    if (!compact && neededWidth(buttons) > area.width()) {
        compact = new CompactChoiceStyle;
        compact->setParent(this);
        for (QRadioButton* button : std::as_const(buttons))
            button->setStyle(compact);
    }
    // Each column as wide as its button needs; what is left goes first
    // between the columns (at most 8 pixels), then to the margins (at most
    // 4), and the rest to the last button.
    const int columns = int(buttons.size());
    const int spare = qMax(0, area.width() - neededWidth(buttons));
    const int gap = columns > 1 ? qMin(8, spare / (columns - 1)) : 0;
    const int margin = qMin(4, (spare - gap * (columns - 1)) / 2);
    int left = area.left() + margin;
    for (int i = 0; i < columns; ++i) {
        // Never taller than the space inside the frame: a taller button would
        // be drawn over the frame's bottom line.
        const int height = qMin(buttons[i]->sizeHint().height(), area.height());
        const int width =
            i + 1 < columns ? neededWidth(buttons[i]) + gap : area.right() - margin - left + 1;
        buttons[i]->setGeometry(left, area.top() + (area.height() - height) / 2, width, height);
        left += width;
    }
}
