// A titled group of radio buttons laid out in columns, with an item index
// that may also be -1 (no item selected). Drawn like the send group, with
// its title in the frame line, so that a group 32 pixels high keeps its
// buttons inside the frame.
#pragma once

#include "widgets/TitleInFrameGroupBox.h"

#include <QList>

class QButtonGroup;
class QRadioButton;
class QStyle;

class RadioGroup : public TitleInFrameGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    // Selecting another item behaves as the user's click: Click() is raised.
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return buttons.value(index); }

signals:
    void Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QButtonGroup* group;
    QList<QRadioButton*> buttons;
    QStyle* compact = nullptr; // the buttons' style once the group is too narrow for theirs
};
