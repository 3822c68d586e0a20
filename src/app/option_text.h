#pragma once
// Values both command lines print in their help and refusals, each taken from where it is kept
// (the option's default, the parser's limit), so no text repeats a number by hand.
#include <string>

namespace sx {

// A number as the command lines print it: 1, 0.5, 100.
std::string NumberText(double value);

// "--speed must be a number from 0 to 100".
std::string SpeedRefusalText();
// "(default 1; 0 = no waiting, 20 = twenty times faster)": what --speed's help ends with.
std::string SpeedDefaultText();

}  // namespace sx
