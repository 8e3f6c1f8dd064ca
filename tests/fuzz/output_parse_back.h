#pragma once

#include "check/finding_output.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::testing {

// Reads the output that format wrote for findings back, as its consumer
// would, and compares it with the findings: what does not hold, or nothing.
// A format without a reader here is a problem too, so that every format of
// the table is read back by the fuzz target and the tests.
std::optional<std::string> parse_back_problem(const OutputFormatInfo &format, const FindingsToWrite &findings,
                                              std::string_view output);

// The GitHub toolkit's unescaping of a workflow command's message, or of a
// property value with property set.
std::string unescaped_command_text(std::string_view text, bool property);

} // namespace tavrel::testing
