// Orvanel's icon, built into the program: the window shows it wherever the
// program was started from, installed or not.
#pragma once

#include <QIcon>

QIcon orvanelIcon();
