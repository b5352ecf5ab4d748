#include "app/WindowLayout.h"

#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

const std::pair<const char*, DesignPlace> Places[] = {
    // Both pages: the panes' panel, the send box, the send group and its parts.
    {"Panel1", {{0, 0, 680, 393}, 96, true, DesignPlace::Across::Widens}},
    {"Panel2", {{0, 0, 680, 393}, 96, true, DesignPlace::Across::Widens}},
    {"EditCliSend", {{2, 401, 525, 21}, 88, false, DesignPlace::Across::Widens}},
    {"EditSrvSend", {{2, 401, 525, 21}, 88, false, DesignPlace::Across::Widens}},
    {"GroupBoxCliSend", {{534, 394, 144, 63}, 95, false, DesignPlace::Across::FollowsRight}},
    {"GroupBoxSrvSend", {{534, 394, 144, 63}, 95, false, DesignPlace::Across::FollowsRight}},
    {"ButtonCliString", {{9, 17, 46, 20}}},
    {"ButtonSrvString", {{9, 17, 46, 20}}},
    {"ButtonCliHex", {{9, 38, 46, 20}}},
    {"ButtonSrvHex", {{9, 38, 46, 20}}},
    {"ChBoxCliLocEcho", {{68, 12, 72, 16}}},
    {"ChBoxSrvLocEcho", {{68, 12, 72, 16}}},
    {"ChBoxCliCR", {{68, 27, 72, 16}}},
    {"ChBoxSrvCR", {{68, 27, 72, 16}}},
    {"ChBoxCliLF", {{68, 43, 72, 16}}},
    {"ChBoxSrvLF", {{68, 43, 72, 16}}},
    // The client page's bottom row.
    {"EditCliAdr", {{1, 434, 95, 21}, 55}},
    {"LabelCliAdr", {{101, 438, 0, 0}, 51}},
    {"EditCliPort", {{147, 434, 41, 21}, 55}},
    {"LabelCliPort", {{193, 438, 0, 0}, 51}},
    {"EditCliFromPort", {{227, 434, 41, 21}, 55}},
    {"LabelCliFromPort", {{274, 438, 0, 0}, 51}},
    {"ButtonCliFromAdr", {{322, 434, 12, 21}, 55}},
    {"RadioGroupCliProto", {{335, 425, 105, 32}, 64}},
    {"ButtonConn", {{454, 433, 75, 22}, 56}},
    // The server page's bottom row; its labels sit above their controls.
    {"CBoxSrvAdr", {{3, 437, 109, 21}, 52}},
    {"LabelSrvAdr", {{33, 423, 0, 0}, 66}},
    {"EditSrvPort", {{140, 437, 41, 21}, 52}},
    {"LabelSrvPort", {{151, 423, 0, 0}, 66}},
    {"CBoxSrvConn", {{219, 437, 136, 21}, 52}},
    {"LabelSrvConn", {{236, 423, 0, 0}, 66}},
    {"RadioGroupSrvProto", {{368, 426, 105, 32}, 63}},
    {"ButtonSrvList", {{480, 434, 50, 22}, 55}},
};

} // namespace

const DesignPlace& designPlaceOf(const QString& name)
{
    for (const auto& [placed, place] : Places)
        if (name == QLatin1String(placed)) return place;
    throw std::logic_error("no design place for " + name.toStdString());
}

void placeAsDesigned(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    const QRect& rect = designPlaceOf(name).rect;
    if (rect.isEmpty()) {
        widget->move(rect.topLeft());
        widget->adjustSize();
    } else {
        widget->setGeometry(rect);
    }
}

void arrangeFromBottom(QWidget& window, int h)
{
    for (const auto& [name, place] : Places) {
        if (place.fromBottom == 0) continue;
        auto* widget = window.findChild<QWidget*>(QLatin1String(name));
        if (!widget) continue; // not built (a page alone, in a test)
        if (place.stretch)
            widget->resize(widget->width(), h - place.fromBottom);
        else
            widget->move(widget->x(), h - place.fromBottom);
    }
}

void arrangeAcross(QWidget& window, int extraWidth)
{
    for (const auto& [name, place] : Places) {
        if (place.across == DesignPlace::Across::Stays) continue;
        auto* widget = window.findChild<QWidget*>(QLatin1String(name));
        if (!widget) continue;
        if (place.across == DesignPlace::Across::Widens)
            widget->resize(std::max(1, place.rect.width() + extraWidth), widget->height());
        else
            widget->move(place.rect.x() + extraWidth, widget->y());
    }
}
