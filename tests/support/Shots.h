#pragma once

// saveShot() lives with the tests' application helper; this header is kept for the tests that
// include it by this name.
#include "GuiApplication.h"
