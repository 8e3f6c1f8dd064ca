#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace tavrel {

// tavrel-report --check [OPTIONS] FOLDER: one GO run without the report
// page, then the findings of the checks in the chosen format. Exit codes as
// in report_command.h.
int run_check_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err);

} // namespace tavrel
