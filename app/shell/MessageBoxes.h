// The message boxes moved below the 3D view (app/platform/MessageBoxes.h);
// the window's areas keep reaching them here.
#pragma once

#include "app/platform/MessageBoxes.h"
