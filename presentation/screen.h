#pragma once
// What the program's screens need of a display and a console.
#include "platform/console/console.h"
#include "platform/display/display.h"
