#pragma once
// `lordtool game`: one table driven from outside, events on `in`, one answer line per event.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::lordtool {

// args[0] is "game". Returns the exit status; a bad argument gives one line on `err` and 1.
int runGameCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace velmora::lordtool
