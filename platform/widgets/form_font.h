#pragma once

#include <QFont>

// The face forms and their controls are drawn in: "MS Sans Serif" at 11 pixels, else the nearest
// installed sans-serif face of the same size.
QFont form_font();
