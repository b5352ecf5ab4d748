#include "app/LinkState.h"

#include "widgets/RadioGroup.h"

#include <QPushButton>

LinkState::LinkState(QPushButton* button, RadioGroup* protocol, const QString& downCaption,
                     const QString& upCaption)
    : button(button), protocol(protocol), downCaption(downCaption), upCaption(upCaption)
{}

void LinkState::set(bool isUp)
{
    up = isUp;
    button->setText(up ? upCaption : downCaption);
    protocol->setEnabled(!up);
}

Protocol LinkState::chosenProtocol() const
{
    if (protocol->ItemIndex() < 0) protocol->SetItemIndex(0);
    static constexpr Protocol Items[] = {Protocol::Tcp, Protocol::Udp, Protocol::Tls};
    return Items[protocol->ItemIndex()];
}
