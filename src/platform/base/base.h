#pragma once
// What every engine module may use, and which uses nothing of the engine itself: the log
// (log.h), the application services a module may ask for (application.h: quitting, the
// application's identifier, opening links, the safe area) and the process's memory figures
// (memory_report.h).
#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/base/memory_report.h"
