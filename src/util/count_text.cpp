/*
 * Joins a number and its noun; -1 takes the "s" too.
 */
#include "util/count_text.h"

namespace sx::util {

std::string Counted(long long count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  if (count != 1) text += 's';
  return text;
}

}  // namespace sx::util
