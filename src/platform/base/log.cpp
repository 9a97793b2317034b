/*
 * Writes tagged lines to a borrowed stream, which must outlive the Log, flushing after each one.
 */
#include "platform/base/log.h"

#include <ostream>

namespace platform {

Log::Log(std::ostream& out) : _out(&out) {}

void Log::Info(std::string_view text) { *_out << "[info] " << text << '\n' << std::flush; }

void Log::Warning(std::string_view text) { *_out << "[warning] " << text << '\n' << std::flush; }

}  // namespace platform
