#pragma once

#include "cli/report_command.h"

#include <iosfwd>
#include <span>
#include <string>

namespace tavrel {

// tavrel-report --check [OPTIONS] FOLDER: one GO run without the report
// page, then the findings of the checks in the chosen format. Exit codes as
// in report_command.h. With --watch it then follows the project's changes
// until catch_end_signals' token stops it.
int run_check_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err,
                      const CatchEndSignals &catch_end_signals = {});

} // namespace tavrel
