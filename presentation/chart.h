#pragma once
// The chart service the results chart is drawn with.
#include "platform/chart/pgchart.h"
