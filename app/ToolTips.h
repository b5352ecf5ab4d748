// Short tips for the controls whose caption does not say what they do.
#pragma once

#include "app/WindowControls.h"

class TrafficPage;

void setToolTips(const TrafficPage& clientPage, const TrafficPage& serverPage,
                 const ClientControls& cli, const ServerControls& srv);
