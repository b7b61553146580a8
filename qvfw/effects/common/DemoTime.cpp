// The demo clock.
#include "qvfw/effects/common/DemoTime.h"

int g_iDemoTime = 0;
